// The ncurses backend: shows the Screen in a real terminal and turns its keys into PC key codes.
// The translations are plain functions declared here so they can be tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.hpp"

// Keys a terminal reports by name rather than as a character.
enum class TerminalKey : uint8_t {
    UP,
    DOWN,
    LEFT,
    RIGHT,
    HOME,
    END,
    PAGE_UP,
    PAGE_DOWN,
    INSERT,
    DELETE,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    BACK_TAB,
    ENTER,
    BACKSPACE,
};
constexpr int TERMINAL_KEY_COUNT = static_cast<int>(TerminalKey::BACKSPACE) + 1;

// The codes one key press gives the program: one code, or 0 and a scan code; none for a key that
// has no PC code.
struct PcKey {
    uint8_t count = 0;
    std::array<uint8_t, 2> codes{};
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

PcKey pc_key_for(TerminalKey key);
// A character as typed. Esc (27) is a code of its own here; telling a lone Esc from Alt+key needs
// the look-ahead that the terminal device does.
PcKey pc_key_for_character(char32_t ch);

// Code page 437 as Unicode, all 256 glyphs; 0 shows as a blank.
char32_t cp437_to_unicode(uint8_t code);
// The code page 437 code of a character, if it has one.
std::optional<uint8_t> unicode_to_cp437(char32_t ch);

// How a glyph is drawn where the locale has no Unicode: one of the terminal's line-drawing characters,
// named by its VT100 letter ('q' horizontal line, 'x' vertical line, ...), or a plain ASCII stand-in.
struct NarrowGlyph {
    bool line_drawing = false;
    char ch = ' ';
    friend bool operator==(const NarrowGlyph&, const NarrowGlyph&) = default;
};
NarrowGlyph narrow_glyph_for(uint8_t code);

enum class ColourDepth : uint8_t {
    NONE,     // monochrome: bold and reverse video only
    EIGHT,    // bright foregrounds as bold
    SIXTEEN,  // bright foregrounds as colours 8-15
};

// How a PC text attribute looks on a terminal; colours are curses colour numbers.
struct CellStyle {
    int fg = 7;
    int bg = 0;
    bool bold = false;
    bool reverse = false;
    bool blink = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
CellStyle style_for(uint8_t attr, ColourDepth depth);

// Where the 80x25 screen stands in a terminal of the given size, 0-based; none when it does not fit.
struct ScreenOrigin {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenOrigin&, const ScreenOrigin&) = default;
};
std::optional<ScreenOrigin> screen_origin(int columns, int rows);

// The notice shown while the terminal is too small, broken into lines of at most `columns` characters.
std::vector<std::string> size_notice(int columns, int rows);

// Skips what is left of an escape sequence the terminal description does not know, so that its
// bytes never arrive as keys ("~" ends the run in a picker). Starts after ESC and its introducer.
class EscapeSequenceFilter {
  public:
    explicit EscapeSequenceFilter(char32_t introducer);
    // Takes the next character of the sequence; false once the sequence is over.
    bool feed(char32_t ch);
    bool done() const { return state_ == State::DONE; }

  private:
    enum class State : uint8_t { FIRST, BODY, LAST, DONE };
    bool csi_;
    State state_ = State::FIRST;
};

// The terminal on standard input and output as a console device.
class TerminalDevice final : public ConsoleDevice {
  public:
    // Takes over the terminal; nullptr and the reason in `error` when it cannot.
    static std::unique_ptr<TerminalDevice> open(std::string& error);
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    int wait_key(const Screen& screen, const CursorState& cursor) override;
    void ring_bell() override;

    // Shows the screen as the program left it and gives the terminal back as it was found.
    void close(const Screen& screen, const CursorState& cursor);
    // The signal that ended the run (SIGINT, SIGTERM, SIGHUP, SIGQUIT); 0 when none did.
    int end_signal() const;
    // Readable from the moment such a signal comes: what blocks elsewhere can watch it and give up.
    // Valid until close().
    int stop_fd() const;
    // Where the keys come from; it reports the hang-up of the terminal.
    int input_fd() const;

    struct State;

  private:
    explicit TerminalDevice(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
