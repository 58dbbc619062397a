// Console services: one window, one attribute and one cursor over an in-memory Screen, and the key reader.
#pragma once

#include <cstdint>

#include "ui/screen.hpp"

// PC palette colours this program uses.
constexpr uint8_t COLOUR_BLACK = 0;
constexpr uint8_t COLOUR_BLUE = 1;
constexpr uint8_t COLOUR_RED = 4;
constexpr uint8_t COLOUR_LIGHT_GREY = 7;
constexpr uint8_t COLOUR_WHITE = 15;

// Returned by read_key when no key can ever come again (end of input, hang-up, a signal to stop).
// Every key loop hands it up unchanged, so the run ends through its normal shutdown.
constexpr int KEY_INPUT_CLOSED = -1;

constexpr int CURSOR_HIDDEN = 0;
constexpr int CURSOR_NORMAL = 2;

struct Window {
    int left = 1, top = 1, right = SCREEN_COLUMNS, bottom = SCREEN_ROWS;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    friend bool operator==(const Window&, const Window&) = default;
};

// What a display needs besides the cells to show the screen as the program means it.
struct CursorState {
    int column = 1;  // screen coordinates
    int row = 1;
    int shape = CURSOR_NORMAL;
};

// The outside world of the console: a terminal, or a script in tests.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // Brings the display up to date with the screen, then waits for the next key code (0-255);
    // an extended key comes as 0 and then its scan code. KEY_INPUT_CLOSED when input is gone.
    virtual int wait_key(const Screen& screen, const CursorState& cursor) = 0;
    virtual void ring_bell() = 0;
};

class Console {
public:
    explicit Console(ConsoleDevice& device) : device_(device) {}

    void set_window(int left, int top, int right, int bottom);
    void set_text_colour(int colour);
    void set_background(int colour);
    void clear_window();
    void move_cursor(int x, int y);
    void write_text(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int read_key();
    void set_cursor_shape(int shape);
    void beep();

    const Screen& screen() const { return screen_; }
    const Window& window() const { return window_; }
    uint8_t attribute() const { return attr_; }
    int text_colour() const { return attr_ & 0x8F; }
    int background() const { return background_of(attr_); }
    // Cursor in screen coordinates.
    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }
    int cursor_shape() const { return cursor_shape_; }

private:
    void put_byte(uint8_t byte);

    ConsoleDevice& device_;
    Screen screen_{};
    Window window_{};
    uint8_t attr_ = 0x07;
    int cursor_column_ = 1;
    int cursor_row_ = 1;
    int cursor_shape_ = CURSOR_NORMAL;
};
