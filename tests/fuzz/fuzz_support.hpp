// What the fuzz harnesses share: a scratch macro directory, descriptor counts, and the checks of what
// must hold on the screen and in the settings after every key, whatever keys came before.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/app.hpp"
#include "core/settings.hpp"
#include "support/screen_text.hpp"
#include "ui/category_menu.hpp"
#include "ui/draw.hpp"

// A broken invariant: say which, and let the fuzzer keep the input that did it.
[[noreturn]] inline void fuzz_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void fuzz_fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("invariant broken: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

// One directory for the whole fuzzing process, emptied before every input. On a RAM file system when
// there is one, so that the macro writes' fsync costs nothing.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(base) + "/eds-fuzz-XXXXXX";
            if (::mkdtemp(name.data()) != nullptr) {
                path_ = name;
                return;
            }
        }
        fuzz_fail("no scratch directory could be made");
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void empty() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            result.push_back(entry.path().filename().string());
        }
        return result;
    }

  private:
    std::string path_;
};

inline int open_fd_count() {
    int count = 0;
    DIR* directory = ::opendir("/proc/self/fd");
    if (directory == nullptr) return -1;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(directory);
    return count;
}

// Collects what a console draws, for reference screens; no key is ever read from it.
class SilentDevice final : public ConsoleDevice {
  public:
    int wait_key(const Screen&, const CursorState&) override { return KEY_INPUT_CLOSED; }
    void ring_bell() override {}
};

inline const Screen& start_screen() {
    static const Screen screen = [] {
        SilentDevice device;
        Console console(device);
        draw_start_screen(console);
        return console.screen();
    }();
    return screen;
}

constexpr uint8_t BAR_ATTRIBUTE = attribute_of(COLOUR_WHITE, COLOUR_BLACK);
constexpr uint8_t ITEM_ATTRIBUTE = attribute_of(COLOUR_BLACK, COLOUR_LIGHT_GREY);

// Everything drawn after the start screen stays in columns 31 to 78 of rows 4 to 23; the MAIN MENU panel
// left of it changes only by its bar, which stands on exactly one category at every key wait.
constexpr int DRAWN_LEFT = 31, DRAWN_RIGHT = 78, DRAWN_TOP = 4, DRAWN_BOTTOM = 23;
constexpr int CATEGORY_LABEL_LEFT = LEFT_PANEL.left + ITEM_COLUMN;  // screen column of the labels
constexpr int CATEGORY_LABEL_RIGHT = CATEGORY_LABEL_LEFT + LABEL_WIDTH - 1;

inline int category_screen_row(RowCode row) {
    return LEFT_PANEL.top - 1 + row - 1;
}

inline bool on_category_label(int column, int row) {
    if (column < CATEGORY_LABEL_LEFT || column > CATEGORY_LABEL_RIGHT) return false;
    for (RowCode category = CATEGORY_COMMAND; category <= CATEGORY_EXIT; category += 2) {
        if (row == category_screen_row(category)) return true;
    }
    return false;
}

enum class CellRule : uint8_t { FREE, FIXED, CATEGORY_LABEL };

// For every cell: may it be drawn on, must it stay as on the start screen, or is it part of the bar.
inline const std::array<CellRule, SCREEN_COLUMNS * SCREEN_ROWS>& cell_rules() {
    static const auto rules = [] {
        std::array<CellRule, SCREEN_COLUMNS * SCREEN_ROWS> made{};
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
                const bool drawn =
                    row >= DRAWN_TOP && row <= DRAWN_BOTTOM && column >= DRAWN_LEFT && column <= DRAWN_RIGHT;
                made[Screen::index(column, row)] = drawn                            ? CellRule::FREE
                                                   : on_category_label(column, row) ? CellRule::CATEGORY_LABEL
                                                                                    : CellRule::FIXED;
            }
        }
        return made;
    }();
    return rules;
}

// Empty when the screen keeps the start screen where nothing may draw; otherwise the first cell that
// differs. Run at every key wait, so the scan is one pass over the cells.
inline std::string frame_fault(const Screen& screen) {
    const Screen& start = start_screen();
    const auto& rules = cell_rules();
    char text[128];
    for (std::size_t i = 0; i < screen.cells.size(); ++i) {
        const Cell& now = screen.cells[i];
        const Cell& then = start.cells[i];
        if (rules[i] == CellRule::FREE || now == then) continue;
        if (rules[i] == CellRule::CATEGORY_LABEL && now.code == then.code &&
            (now.attr == BAR_ATTRIBUTE || now.attr == ITEM_ATTRIBUTE))
            continue;
        const int column = static_cast<int>(i % SCREEN_COLUMNS) + 1;
        const int row = static_cast<int>(i / SCREEN_COLUMNS) + 1;
        std::snprintf(text, sizeof text, "cell (%d,%d) is code %02X attr %02X, was code %02X attr %02X",
                      column, row, now.code, now.attr, then.code, then.attr);
        return text;
    }
    int bars = 0;
    for (RowCode category = CATEGORY_COMMAND; category <= CATEGORY_EXIT; category += 2) {
        const int row = category_screen_row(category);
        const uint8_t first = screen.at(CATEGORY_LABEL_LEFT, row).attr;
        if (!area_is(screen, CATEGORY_LABEL_LEFT, row, CATEGORY_LABEL_RIGHT, row, first)) {
            std::snprintf(text, sizeof text, "MAIN MENU row %d is partly highlighted", category);
            return text;
        }
        if (first == BAR_ATTRIBUTE) ++bars;
    }
    if (bars != 1) {
        std::snprintf(text, sizeof text, "%d MAIN MENU rows highlighted", bars);
        return text;
    }
    return {};
}

// The cursor stands left of the drawing area only while the category menu waits: its bar was drawn
// last. Every path has then cleared all it drew, so the drawing area is blank blue.
inline std::string category_menu_fault(const Screen& screen, const CursorState& cursor) {
    if (cursor.column >= DRAWN_LEFT) return {};
    for (int row = DRAWN_TOP; row <= DRAWN_BOTTOM; ++row) {
        for (int column = DRAWN_LEFT; column <= DRAWN_RIGHT; ++column) {
            const Cell& cell = screen.at(column, row);
            if (cell.code == ' ' && background_of(cell.attr) == COLOUR_BLUE) continue;
            char text[96];
            std::snprintf(text, sizeof text, "cell (%d,%d) left behind: code %02X attr %02X", column, row,
                          cell.code, cell.attr);
            return text;
        }
    }
    return {};
}

// The row codes each slot may hold.
struct SlotRange {
    uint8_t first, last;
};
constexpr SlotRange SLOT_RANGES[SETTING_SLOT_COUNT] = {
    {2, 4}, {2, 4},  {2, 4},  {2, 4}, {2, 4}, {2, 4},  {2, 4},  {2, 4},  {2, 4},
    {2, 4}, {2, 16}, {2, 16}, {2, 8}, {2, 8}, {4, 18}, {2, 18}, {2, 18}, {2, 18},
};

// Empty when every slot holds one of its own row codes.
inline std::string settings_fault(const Settings& settings) {
    for (std::size_t slot = 0; slot < SETTING_SLOT_COUNT; ++slot) {
        const uint8_t value = settings[slot];
        const SlotRange range = SLOT_RANGES[slot];
        if (value < range.first || value > range.last || value % 2 != 0) {
            return "slot " + std::to_string(slot) + " holds " + std::to_string(value);
        }
    }
    return {};
}

// What the screen shows at a key wait, as far as the end of a run depends on it.
inline bool exit_dialog_on(const Screen& screen) {
    return text_at(screen, 41, 6, 23) == "EXIT EDS SET-UP UTILITY";
}

// A value picker waits: the first font page (its title in the middle panel, uncovered), or a value list
// in the right panel (its box corner and first item uncovered) over which no red confirmation stands.
inline bool picker_on(const Screen& screen) {
    const int middle_title_column = MIDDLE_PANEL.left + 3;
    if (text_at(screen, middle_title_column, MIDDLE_PANEL.top, 9) == "FONT MENU") return true;
    const Cell& corner = screen.at(RIGHT_PANEL.left + 2, RIGHT_PANEL.top - 1);
    const uint8_t item = screen.at(RIGHT_PANEL.left + ITEM_COLUMN, RIGHT_PANEL.top).attr;
    const bool panel_there = corner.code == GLYPH_TOP_LEFT && corner.attr == ITEM_ATTRIBUTE &&
                             (item == BAR_ATTRIBUTE || item == ITEM_ATTRIBUTE);
    const bool confirmation = background_of(screen.at(52, 9).attr) == COLOUR_RED;
    return panel_there && !confirmation;
}

// After restore_screen: all blank on black, the normal cursor at the top left.
inline std::string restored_fault(const Console& console) {
    if (!area_blank(console.screen(), 1, 1, SCREEN_COLUMNS, SCREEN_ROWS, COLOUR_BLACK))
        return "the screen is not blank black";
    if (console.cursor_shape() != CURSOR_NORMAL) return "the cursor is not normal";
    if (console.cursor_column() != 1 || console.cursor_row() != 1) return "the cursor is not at the top left";
    return {};
}

// Keys from the script, every wait checked first. Nothing may wait again once input has closed.
class FuzzDevice final : public ConsoleDevice {
  public:
    // Sees the screen, the cursor and how many keys were read before each key is handed out.
    using Check = std::function<void(const Screen&, const CursorState&, std::size_t)>;
    FuzzDevice(std::vector<int> keys, Check check) : keys_(std::move(keys)), check_(std::move(check)) {}

    int wait_key(const Screen& screen, const CursorState& cursor) override {
        if (closed_) fuzz_fail("a key was awaited again after input closed, %zu keys in", next_);
        check_(screen, cursor, next_);
        last_screen_ = screen;
        if (next_ >= keys_.size()) {
            closed_ = true;
            return KEY_INPUT_CLOSED;
        }
        return keys_[next_++];
    }
    void ring_bell() override { ++bells_; }

    bool closed() const { return closed_; }
    int bells() const { return bells_; }
    std::size_t keys_read() const { return next_; }
    int last_key() const { return next_ == 0 ? KEY_INPUT_CLOSED : keys_[next_ - 1]; }
    const Screen& last_screen() const { return last_screen_; }

  private:
    std::vector<int> keys_;
    Check check_;
    std::size_t next_ = 0;
    bool closed_ = false;
    int bells_ = 0;
    Screen last_screen_{};
};
