// The key rules of the one menu loop, one table per variant, run through the named menus and pickers.
#include "ui/menu_loop.hpp"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/panel_expectations.hpp"
#include "support/panel_reading.hpp"
#include "support/scripted_device.hpp"
#include "ui/category_menu.hpp"

namespace {

constexpr int EXT = 0;  // first code of an extended key
// After this code the next one is taken as a scan code: 'H' (72) is Up, 'K' (75) Left, 'M' (77)
// Right and 'P' (80) Down. The tables use those letters for that reason. 127 works as such a
// prefix too.
constexpr int CTRL_A = 1;
constexpr int DEL = 127;
constexpr RowCode CLOSED = KEY_INPUT_CLOSED;  // the script ran out: the loop was still waiting
// Larger than any row in the tables, so a committed row cannot be mistaken for it.
constexpr RowCode UNTOUCHED = 99;             // what `picker_result` holds before the call
// The tables use window rows from 2 upwards, so 0 is free to mean that no bar is left.
constexpr int CLEARED = 0;                    // the bar's column was cleared to blue

// A fixed array in place of a vector, so that the case tables can be constexpr. The longest
// script, seven Down keys of two codes each, takes 14 of the 16 places.
struct Keys {
    std::array<int, 16> codes{};
    std::size_t size = 0;
    constexpr Keys(std::initializer_list<int> list) {
        // The index is not checked at run time, but in a constexpr table a seventeenth code would
        // be rejected by the compiler.
        for (int code : list) codes[size++] = code;
    }
    // Only the first `size` codes are passed on. The unused places hold 0, which the loop would
    // otherwise read as the start of extended keys.
    std::vector<int> vector() const { return {codes.begin(), codes.begin() + static_cast<long>(size)}; }
};

// Gives text such as "keys {0, 80, 13}" for failure messages, with the codes in decimal.
std::string describe(const Keys& keys) {
    std::string text = "keys {";
    for (std::size_t i = 0; i < keys.size; ++i) text += (i ? ", " : "") + std::to_string(keys.codes[i]);
    return text + "}";
}

// One script and the state it must leave. Many scripts put a letter after a key that should do
// nothing: if Tab (9) were wrongly taken as a prefix, the 'P' after it would move the bar down, so
// an unchanged bar row proves that it was not.
struct KeyCase {
    const char* name;
    RowCode start;
    Keys keys;
    RowCode result;
    int bar;            // window row of the bar afterwards, or CLEARED
    RowCode committed;  // `picker_result` afterwards
};

// What a menu of one variant runs on and what it leaves when it goes back.
struct Subject {
    const char* name;
    void (*draw)(Console&);
    RunEntry run;
    PanelPosition at;
    // Used only by cases whose bar is CLEARED. A subject without such cases leaves this and
    // `back_to` empty.
    ScreenArea cleared;     // the column cleared on the way back
    PanelPosition back_to;  // the panel selected on the way back
};

// Adapts the category menu to the RunEntry signature. The menu has no row to commit, so the third
// parameter is left unnamed and the caller's value stays UNTOUCHED.
RowCode category_entry(Console& console, RowCode start_row, RowCode&) {
    return run_category_menu(console, ITEM_COLUMN, start_row);
}

// No category case ends with the bar cleared, as Left does nothing in this menu, so the last two
// fields stay empty.
constexpr Subject CATEGORY{"category menu", draw_main_menu_panel, category_entry, LEFT_PANEL, {}, {}};
constexpr Subject GROUP{"COMMAND MENU", draw_command_menu_panel, group_entry<run_command_menu>,
                        MIDDLE_PANEL,   MIDDLE_COLUMN,           LEFT_PANEL};
constexpr Subject PICKER{"print mode picker", draw_print_mode_panel, pick_entry<pick_print_mode>,
                         RIGHT_PANEL,         RIGHT_COLUMN,          MIDDLE_PANEL};
constexpr Subject FONT_PAGE1{"first font page", draw_font_menu_panel, pick_entry<pick_font_page1>,
                             MIDDLE_PANEL,      MIDDLE_COLUMN,        LEFT_PANEL};
// A commit here goes back but leaves the list on screen, so there is no cleared column to check.
constexpr Subject MACRO_SLOT{
    "macro slot picker", draw_macro_slot_panel, pick_entry<pick_macro_slot>, RIGHT_PANEL, {}, {}};

// Runs one script against a fresh device and console, then checks the returned row, the committed
// row, the number of codes read and the screen. The checks are all EXPECT, so one wrong case does
// not hide the others.
void run_case(const Subject& subject, const KeyCase& c) {
    ScriptedDevice device(c.keys.vector());
    Console console(device);
    console.set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
    console.set_background(COLOUR_BLUE);
    // Starts from a whole screen in blue, so the panel is drawn on a known background.
    console.clear_window();
    // The panel has to be on screen before the menu runs, because the checks read the bar and its
    // label inside that panel.
    subject.draw(console);
    RowCode picker_result = UNTOUCHED;
    const RowCode result = subject.run(console, c.start, picker_result);

    const std::string where = std::string(subject.name) + ", " + c.name + ", start row " +
                              std::to_string(c.start) + ", " + describe(c.keys);
    EXPECT_EQ(result, c.result) << where;
    EXPECT_EQ(picker_result, c.committed) << where << ": picker_result";
    // The whole script must be consumed. A loop that returned too early would leave codes unread,
    // even if its result happened to be right.
    EXPECT_EQ(device.keys_read(), c.keys.size) << where << ": keys read";
    if (c.bar == CLEARED) {
        // Going back has three visible effects: the column is blank and blue, the panel named by
        // `back_to` is the active window, and the background in force is light grey.
        EXPECT_TRUE(area_blank_on(console.screen(), subject.cleared, COLOUR_BLUE)) << where << "\n"
                                                                                   << dump(console.screen());
        EXPECT_EQ(console.window(), body_of(subject.back_to)) << where << ": active window";
        EXPECT_EQ(console.background(), COLOUR_LIGHT_GREY) << where;
    } else {
        // Comparing with a list of one row also demands that there is only one bar, so an old bar
        // that was not erased fails here.
        EXPECT_EQ(bar_rows(console.screen(), subject.at), std::vector<int>{c.bar}) << where << ": bar rows";
        EXPECT_TRUE(label_attr_is(console.screen(), subject.at, c.bar, WHITE_ON_BLACK)) << where;
        EXPECT_EQ(console.window(), body_of(subject.at)) << where << ": active window";
        // The loop leaves the bar's colours in force when it ends with the bar on screen; text
        // written next would take them unless the colour is set again.
        EXPECT_EQ(console.attribute(), WHITE_ON_BLACK) << where << ": colour in force";
    }
}

// Category menu, rows 4 to 16.
constexpr KeyCase CATEGORY_CASES[] = {
    {"Enter chooses", 8, {13}, 8, 8, UNTOUCHED},
    {"Right chooses", 8, {EXT, SCAN_RIGHT}, 8, 8, UNTOUCHED},
    {"Down then Enter", 8, {EXT, SCAN_DOWN, 13}, 10, 10, UNTOUCHED},
    {"Up then Right", 8, {EXT, SCAN_UP, EXT, SCAN_RIGHT}, 6, 6, UNTOUCHED},
    {"Left does nothing", 8, {EXT, SCAN_LEFT}, CLOSED, 8, UNTOUCHED},
    {"Tab does nothing, P after it is plain", 8, {9, 'P'}, CLOSED, 8, UNTOUCHED},
    {"Backspace does nothing", 8, {8, 'P'}, CLOSED, 8, UNTOUCHED},
    {"Esc does nothing", 8, {27, 'P'}, CLOSED, 8, UNTOUCHED},
    {"~ does nothing", 8, {'~'}, CLOSED, 8, UNTOUCHED},
    {"printable keys do nothing", 8, {'A', 'P', 'H', 'M', ' '}, CLOSED, 8, UNTOUCHED},
    {"128 reads no second code", 8, {128, EXT, SCAN_DOWN}, CLOSED, 10, UNTOUCHED},
    {"255 reads no second code", 8, {255, 'P'}, CLOSED, 8, UNTOUCHED},
    {"Ctrl+A P moves down", 8, {CTRL_A, 'P'}, CLOSED, 10, UNTOUCHED},
    {"Ctrl+A H moves up", 8, {CTRL_A, 'H'}, CLOSED, 6, UNTOUCHED},
    {"Ctrl+A M chooses", 8, {CTRL_A, 'M'}, 8, 8, UNTOUCHED},
    {"Ctrl+A K does nothing", 8, {CTRL_A, 'K'}, CLOSED, 8, UNTOUCHED},
    {"Ctrl+A then Down arrow does nothing", 8, {CTRL_A, EXT, SCAN_DOWN}, CLOSED, 8, UNTOUCHED},
    {"127 P moves down", 8, {DEL, 'P'}, CLOSED, 10, UNTOUCHED},
    {"other extended keys do nothing", 8, {EXT, 59, EXT, 71, EXT, 79, EXT, 83}, CLOSED, 8, UNTOUCHED},
    {"Down on EXIT wraps to COMMAND MENU", 16, {EXT, SCAN_DOWN}, CLOSED, 4, UNTOUCHED},
    {"Up on COMMAND MENU wraps to EXIT", 4, {EXT, SCAN_UP}, CLOSED, 16, UNTOUCHED},
    {"seven Downs come back",
     8,
     {EXT, 80, EXT, 80, EXT, 80, EXT, 80, EXT, 80, EXT, 80, EXT, 80},
     CLOSED,
     8,
     UNTOUCHED},
};

// COMMAND MENU, rows 4 to 8.
constexpr KeyCase GROUP_CASES[] = {
    {"Enter chooses", 6, {13}, 6, 6, UNTOUCHED},
    {"Right chooses", 6, {EXT, SCAN_RIGHT}, 6, 6, UNTOUCHED},
    {"Down then Enter", 6, {EXT, SCAN_DOWN, 13}, 8, 8, UNTOUCHED},
    {"Left goes back", 6, {EXT, SCAN_LEFT}, MENU_BACK, CLEARED, UNTOUCHED},
    {"Ctrl+A K goes back", 6, {CTRL_A, 'K'}, MENU_BACK, CLEARED, UNTOUCHED},
    {"Tab does nothing", 6, {9, 'P'}, CLOSED, 6, UNTOUCHED},
    {"Backspace does nothing", 6, {8, 'P'}, CLOSED, 6, UNTOUCHED},
    {"Esc does nothing", 6, {27, 'P'}, CLOSED, 6, UNTOUCHED},
    {"~ does nothing", 6, {'~'}, CLOSED, 6, UNTOUCHED},
    {"printable keys do nothing", 6, {'A', 'P', 'K'}, CLOSED, 6, UNTOUCHED},
    {"128 reads no second code", 6, {128, EXT, SCAN_DOWN}, CLOSED, 8, UNTOUCHED},
    {"255 reads no second code", 6, {255, 'K'}, CLOSED, 6, UNTOUCHED},
    {"Ctrl+A P moves down", 6, {CTRL_A, 'P'}, CLOSED, 8, UNTOUCHED},
    {"Ctrl+A H moves up", 6, {CTRL_A, 'H'}, CLOSED, 4, UNTOUCHED},
    {"Ctrl+A then Left arrow does nothing", 6, {CTRL_A, EXT, SCAN_LEFT}, CLOSED, 6, UNTOUCHED},
    {"127 H moves up", 6, {DEL, 'H'}, CLOSED, 4, UNTOUCHED},
    {"Down on the last item wraps", 8, {EXT, SCAN_DOWN}, CLOSED, 4, UNTOUCHED},
    {"Up on the first item wraps", 4, {EXT, SCAN_UP}, CLOSED, 8, UNTOUCHED},
};

// Print mode picker, rows 2 to 8.
constexpr KeyCase PICKER_CASES[] = {
    {"Enter does nothing", 4, {13, 'P'}, CLOSED, 4, UNTOUCHED},
    {"Right does nothing", 4, {EXT, SCAN_RIGHT}, CLOSED, 4, UNTOUCHED},
    {"Left commits the start row", 4, {EXT, SCAN_LEFT}, MENU_BACK, CLEARED, 4},
    {"Down then Left commits", 4, {EXT, SCAN_DOWN, EXT, SCAN_LEFT}, MENU_BACK, CLEARED, 6},
    {"Ctrl+A K commits", 4, {CTRL_A, 'K'}, MENU_BACK, CLEARED, 4},
    {"~ returns the row, commits nothing", 4, {'~'}, 4, 4, UNTOUCHED},
    {"Down then ~", 4, {EXT, SCAN_DOWN, '~'}, 6, 6, UNTOUCHED},
    {"Tab does nothing", 4, {9, 'P'}, CLOSED, 4, UNTOUCHED},
    {"Backspace does nothing", 4, {8, 'P'}, CLOSED, 4, UNTOUCHED},
    {"Esc does nothing", 4, {27, 'P'}, CLOSED, 4, UNTOUCHED},
    {"printable keys do nothing", 4, {'A', 'P', 'K'}, CLOSED, 4, UNTOUCHED},
    {"128 reads no second code", 4, {128, EXT, SCAN_DOWN}, CLOSED, 6, UNTOUCHED},
    {"255 reads no second code", 4, {255, 'K'}, CLOSED, 4, UNTOUCHED},
    {"Ctrl+A P moves down", 4, {CTRL_A, 'P'}, CLOSED, 6, UNTOUCHED},
    {"Ctrl+A H moves up", 4, {CTRL_A, 'H'}, CLOSED, 2, UNTOUCHED},
    {"Ctrl+A M does nothing", 4, {CTRL_A, 'M'}, CLOSED, 4, UNTOUCHED},
    {"Ctrl+A then Left arrow does nothing", 4, {CTRL_A, EXT, SCAN_LEFT}, CLOSED, 4, UNTOUCHED},
    {"127 P moves down", 4, {DEL, 'P'}, CLOSED, 6, UNTOUCHED},
    {"Down on the last item wraps", 8, {EXT, SCAN_DOWN}, CLOSED, 2, UNTOUCHED},
    {"Up on the first item wraps", 2, {EXT, SCAN_UP}, CLOSED, 8, UNTOUCHED},
};

// First font page, rows 4 to 18, "MORE FONTS" on 18.
constexpr KeyCase FONT_PAGE1_CASES[] = {
    {"Enter off MORE FONTS does nothing", 16, {13, 'P'}, CLOSED, 16, UNTOUCHED},
    {"Enter on MORE FONTS opens page two", 18, {13}, 18, 18, UNTOUCHED},
    {"Down onto MORE FONTS then Enter", 16, {EXT, SCAN_DOWN, 13}, 18, 18, UNTOUCHED},
    {"Right off MORE FONTS does nothing", 16, {EXT, SCAN_RIGHT}, CLOSED, 16, UNTOUCHED},
    {"Right on MORE FONTS opens page two", 18, {EXT, SCAN_RIGHT}, 18, 18, UNTOUCHED},
    {"Ctrl+A M on MORE FONTS opens page two", 18, {CTRL_A, 'M'}, 18, 18, UNTOUCHED},
    {"Tab P moves down", 16, {9, 'P'}, CLOSED, 18, UNTOUCHED},
    {"Tab then Up arrow does nothing", 16, {9, EXT, SCAN_UP}, CLOSED, 16, UNTOUCHED},
    {"Backspace does nothing", 16, {8, 'P'}, CLOSED, 16, UNTOUCHED},
    {"Esc does nothing", 16, {27, 'P'}, CLOSED, 16, UNTOUCHED},
    {"Left commits", 10, {EXT, SCAN_LEFT}, MENU_BACK, CLEARED, 10},
    {"Left on MORE FONTS commits 18", 18, {EXT, SCAN_LEFT}, MENU_BACK, CLEARED, 18},
    {"~ returns the row", 10, {'~'}, 10, 10, UNTOUCHED},
    {"~ on MORE FONTS returns 18", 18, {'~'}, 18, 18, UNTOUCHED},
    {"printable keys do nothing", 10, {'A', 'P', 'M'}, CLOSED, 10, UNTOUCHED},
    {"128 reads no second code", 10, {128, EXT, SCAN_DOWN}, CLOSED, 12, UNTOUCHED},
    {"255 reads no second code", 10, {255, 'K'}, CLOSED, 10, UNTOUCHED},
    {"Ctrl+A H moves up", 10, {CTRL_A, 'H'}, CLOSED, 8, UNTOUCHED},
    {"Ctrl+A then Down arrow does nothing", 10, {CTRL_A, EXT, SCAN_DOWN}, CLOSED, 10, UNTOUCHED},
    {"Down on MORE FONTS wraps to the first font", 18, {EXT, SCAN_DOWN}, CLOSED, 4, UNTOUCHED},
    {"Up on the first font wraps to MORE FONTS", 4, {EXT, SCAN_UP}, CLOSED, 18, UNTOUCHED},
};

// Macro slot picker, rows 2 to 18; a commit leaves the list and its bar on screen.
constexpr KeyCase MACRO_SLOT_CASES[] = {
    {"Enter commits", 6, {13}, MENU_BACK, 6, 6},
    {"Left commits", 6, {EXT, SCAN_LEFT}, MENU_BACK, 6, 6},
    {"Down then Enter commits", 6, {EXT, SCAN_DOWN, 13}, MENU_BACK, 8, 8},
    {"Ctrl+A K commits", 6, {CTRL_A, 'K'}, MENU_BACK, 6, 6},
    {"Right does nothing", 6, {EXT, SCAN_RIGHT}, CLOSED, 6, UNTOUCHED},
    {"Tab does nothing", 6, {9, 'P'}, CLOSED, 6, UNTOUCHED},
    {"Backspace does nothing", 6, {8, 'P'}, CLOSED, 6, UNTOUCHED},
    {"Esc does nothing", 6, {27, 'P'}, CLOSED, 6, UNTOUCHED},
    {"~ returns the row", 6, {'~'}, 6, 6, UNTOUCHED},
    {"printable keys do nothing", 6, {'A', 'P'}, CLOSED, 6, UNTOUCHED},
    {"128 reads no second code", 6, {128, EXT, SCAN_DOWN}, CLOSED, 8, UNTOUCHED},
    {"255 reads no second code", 6, {255, 'K'}, CLOSED, 6, UNTOUCHED},
    {"Ctrl+A P moves down", 6, {CTRL_A, 'P'}, CLOSED, 8, UNTOUCHED},
    {"Ctrl+A then Left arrow does nothing", 6, {CTRL_A, EXT, SCAN_LEFT}, CLOSED, 6, UNTOUCHED},
    {"Down on MACRO #8 wraps to NONE", 18, {EXT, SCAN_DOWN}, CLOSED, 2, UNTOUCHED},
    {"Up on NONE wraps to MACRO #8", 2, {EXT, SCAN_UP}, CLOSED, 18, UNTOUCHED},
};

TEST(CategoryMenuKeys, FollowTheCategoryRules) {
    for (const KeyCase& c : CATEGORY_CASES) run_case(CATEGORY, c);
}
TEST(GroupMenuKeys, FollowTheGroupRules) {
    for (const KeyCase& c : GROUP_CASES) run_case(GROUP, c);
}
// Unlike in the menus, Enter and Right do nothing here, and only Left or its prefixed form writes
// `picker_result`; '~' returns the row and leaves it alone.
TEST(PickerKeys, FollowThePickerRules) {
    for (const KeyCase& c : PICKER_CASES) run_case(PICKER, c);
}
// The last row acts as a menu item and the others as picker rows: Enter opens the next page on 18
// but does nothing on 16. Here Tab also works as a prefix, so Tab and 'P' move the bar down.
TEST(FontPage1Keys, FollowTheFirstFontPageRules) {
    for (const KeyCase& c : FONT_PAGE1_CASES) run_case(FONT_PAGE1, c);
}
// Enter commits here just as Left does, and the bar stays on its row after the commit, so these
// cases expect MENU_BACK together with a bar row.
TEST(MacroSlotKeys, FollowTheMacroSlotRules) {
    for (const KeyCase& c : MACRO_SLOT_CASES) run_case(MACRO_SLOT, c);
}

// Every named menu and picker: Down walks the bar over its own rows and labels in order and wraps back
// to the first; Up from the first goes to the last. Two-item lists swap on either key.
TEST(NamedMenus, DownAndUpWalkEveryItemWithItsLabelAndWrap) {
    for (const ExpectedPanel& panel : EXPECTED_PANELS) {
        const int n = item_count(panel);
        ScriptedDevice device;
        // n Downs go once round the list and back to the first item, and the Up that follows must
        // wrap to the last.
        device.down(n).up();
        std::vector<std::vector<int>> bars;
        std::vector<std::string> labels;
        Console console(device);
        // The callback sees the screen each time the loop waits for a code, which gives the states
        // between keys and not only the final one. The lists it fills are captured by reference
        // and must outlive the run.
        device.on_wait([&](const Screen& screen) {
            bars.push_back(bar_rows(screen, panel.at));
            // The label is read only when there is exactly one bar. Otherwise an empty text is
            // stored, which keeps both lists the same length so that one index serves both.
            labels.push_back(bars.back().size() == 1 ? label_at(screen, panel.at, bars.back()[0]) : "");
        });
        panel.draw(console);
        RowCode picker_result = UNTOUCHED;
        EXPECT_EQ(panel.run(console, static_cast<RowCode>(panel.items[0].row), picker_result), CLOSED)
            << panel.name;
        EXPECT_EQ(picker_result, UNTOUCHED) << panel.name;
        // A wait before each code: the bar moves after every second one.
        ASSERT_EQ(bars.size(), static_cast<std::size_t>(2 * (n + 1) + 1)) << panel.name;
        for (int step = 0; step <= n + 1; ++step) {
            // For n = 3, steps 0 to 3 give items 0, 1, 2 and 0 again, and step 4, the Up, gives
            // item 2.
            const int index = step <= n ? step % n : n - 1;
            const ExpectedItem& item = panel.items[static_cast<std::size_t>(index)];
            // Each arrow key is two codes, so the even waits show the screen before a key begins,
            // and the odd ones fall between its two codes. The last even wait, 2 * (n + 1), is the
            // one at which the script has run out.
            const auto wait = static_cast<std::size_t>(2 * step);
            EXPECT_EQ(bars[wait], std::vector<int>{item.row}) << panel.name << ", after " << step << " moves";
            EXPECT_EQ(labels[wait], padded(item.text)) << panel.name << ", after " << step << " moves";
        }
    }
}

TEST(CategoryMenu, DownAndUpWalkTheSevenCategories) {
    constexpr const char* LABELS[] = {"COMMAND MENU", "FONTS MENU", "PRINT MENU", "PAPER MENU",
                                      "FORMS MENU",   "SAVE",       "EXIT"};
    ScriptedDevice device;
    device.down(7).up();
    std::vector<std::string> labels;
    device.on_wait([&](const Screen& screen) {
        const std::vector<int> rows = bar_rows(screen, LEFT_PANEL);
        // Row and label are joined in one text, so a single comparison checks both. The fallback
        // text can match no expected entry, so a missing or doubled bar fails with a clear
        // message.
        labels.push_back(rows.size() == 1
                             ? std::to_string(rows[0]) + " " + label_at(screen, LEFT_PANEL, rows[0])
                             : "no single bar");
    });
    Console console(device);
    draw_main_menu_panel(console);
    EXPECT_EQ(run_category_menu(console, ITEM_COLUMN, CATEGORY_COMMAND), CLOSED);
    // Eight keys of two codes give 16 waits, and the wait at the end of the script makes 17. The
    // assertion stops the test before the loop below could index past the end.
    ASSERT_EQ(labels.size(), 17u);
    for (int step = 0; step <= 8; ++step) {
        // Step 7 is back at index 0 after the full round, and step 8, the Up, is at index 6: row 4
        // + 2 * 6 = 16, the EXIT row.
        const int index = step <= 7 ? step % 7 : 6;
        EXPECT_EQ(labels[static_cast<std::size_t>(2 * step)],
                  std::to_string(4 + 2 * index) + " " + padded(LABELS[index]))
            << "after " << step << " moves";
    }
}

// A start row that is none of the menu's rows shows the last item's label on that row.
struct OddStartCase {
    // A pointer to one of the constants above; they have static storage, so their addresses can be
    // used in a constexpr table.
    const Subject* subject;
    RowCode start;
    const char* label;
};

// The rows lie on different sides of the menus: 18, 12 and 14 are below the last item, 2 is above
// the first, and 3 falls between two items. The labels carry their padding to 15 characters
// because they are compared with the full width on screen.
constexpr OddStartCase ODD_START_CASES[] = {
    {&CATEGORY, 18, "EXIT           "},  {&GROUP, 12, "GRAPHICS DIR.  "},
    {&PICKER, 14, "10 CPI LQ      "},    {&FONT_PAGE1, 2, "MORE FONTS     "},
    {&MACRO_SLOT, 3, "MACRO #8       "},
};

TEST(MenuStart, ARowOutsideTheMenuShowsTheLastLabelThere) {
    for (const OddStartCase& c : ODD_START_CASES) {
        // The device has no keys, so the loop ends at its first wait and the checks see just what
        // it drew on entry.
        ScriptedDevice device;
        Console console(device);
        c.subject->draw(console);
        RowCode picker_result = UNTOUCHED;
        EXPECT_EQ(c.subject->run(console, c.start, picker_result), CLOSED) << c.subject->name;
        // The bar stays on the odd row and is not moved to the nearest item; only the label is
        // taken from the last one.
        EXPECT_EQ(bar_rows(console.screen(), c.subject->at), std::vector<int>{c.start})
            << c.subject->name << ", start row " << c.start;
        EXPECT_EQ(label_at(console.screen(), c.subject->at, c.start), c.label)
            << c.subject->name << ", start row " << c.start;
    }
}

TEST(HighlightLabel, PadsToFifteenAndKeepsFullWidthTexts) {
    EXPECT_EQ(std::string(highlight_label("IBM").text), "IBM            ");
    // This text is exactly 15 characters long, the limit at which nothing may be added or cut off.
    EXPECT_EQ(std::string(highlight_label("UNI-DIRECTIONAL").text), "UNI-DIRECTIONAL");
    // An empty text still gives 15 spaces, so a bar drawn with it covers the full label width.
    EXPECT_EQ(std::string(highlight_label("").text), std::string(15, ' '));
}

}  // namespace
