// One keyboard loop for every menu and picker; what differs between them is a table of rules.
#pragma once

#include <cstdint>
#include <span>

#include "core/settings.hpp"
#include "ui/draw.hpp"

constexpr int SCAN_UP = 72;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;

constexpr int KEY_ENTER = 13;
constexpr int KEY_TAB = 9;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ESC = 27;
constexpr int KEY_EXIT = 126;  // "~": leaves a picker and ends the run

struct MenuItem {
    RowCode row;
    const char* text;
};

// A panel: where it stands, its title (nullptr for a value panel) and its items.
struct Panel {
    PanelPosition at;
    const char* title;
    std::span<const MenuItem> items;
};

// Draws a panel from scratch with every item normal; leaves its interior active, black on light grey.
void draw_panel(Console& console, const Panel& panel);

enum class LeftKey : uint8_t {
    IGNORED,  // category menu
    GO_BACK,  // group menus: clear the column, select the panel to the left, MENU_BACK
    COMMIT,   // pickers: the same, and the row under the bar is committed
};

struct MenuRules {
    bool enter_chooses = false;    // Enter returns the current row
    bool right_chooses = false;    // Right returns the current row
    bool exit_key_ends = false;    // "~" returns the current row, committing nothing
    RowCode opens_next_page = 0;   // Enter or Right on this row returns it; 0 for no such row
    bool tab_is_control = false;   // Tab starts an extended key like other control characters
    bool enter_commits = false;    // Enter commits as Left does
    LeftKey left = LeftKey::IGNORED;
    bool clears_on_left = true;    // GO_BACK and COMMIT clear `cleared` and select `back_to` first
    ScreenArea cleared{};
    PanelPosition back_to{};
};

constexpr MenuRules CATEGORY_RULES{.enter_chooses = true, .right_chooses = true};
constexpr MenuRules GROUP_RULES{.enter_chooses = true,
                                .right_chooses = true,
                                .left = LeftKey::GO_BACK,
                                .cleared = MIDDLE_COLUMN,
                                .back_to = LEFT_PANEL};
constexpr MenuRules PICKER_RULES{
    .exit_key_ends = true, .left = LeftKey::COMMIT, .cleared = RIGHT_COLUMN, .back_to = MIDDLE_PANEL};
constexpr MenuRules FONT_PAGE1_RULES{.exit_key_ends = true,
                                     .opens_next_page = MORE_FONTS_ROW,
                                     .tab_is_control = true,
                                     .left = LeftKey::COMMIT,
                                     .cleared = MIDDLE_COLUMN,
                                     .back_to = LEFT_PANEL};
// The macro slot list stays on screen after a commit: the save flow draws its dialog over it.
constexpr MenuRules MACRO_SLOT_RULES{
    .exit_key_ends = true, .enter_commits = true, .left = LeftKey::COMMIT, .clears_on_left = false};

struct Menu {
    std::span<const MenuItem> items;
    MenuRules rules;
};

// Runs a menu on its panel, which is on screen with its interior active. Returns a row, MENU_BACK,
// or KEY_INPUT_CLOSED. On a commit, `picker_result` receives the row under the bar.
RowCode run_menu(Console& console, const Menu& menu, int16_t column, RowCode start_row,
                 RowCode* picker_result = nullptr);

// The item text padded with blanks to LABEL_WIDTH, as the bar is drawn.
struct HighlightLabel {
    char text[LABEL_WIDTH + 1];
};
HighlightLabel highlight_label(const char* text);
