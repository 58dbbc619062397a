// Whole runs on the in-memory console: every printer setting edited through its category, the two font
// pages, and "~" in a picker; plus the group and font paths on their own.
#include "core/edit_paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "eds/encode.hpp"
#include "support/macro_files.hpp"
#include "support/panel_reading.hpp"
#include "support/recording_port.hpp"
#include "support/scripted_device.hpp"

namespace {

constexpr const char* SLOT_NAMES[] = {
    "EMULATION",   "RAM_USAGE",  "GRAPHICS_DIR", "CHARACTER_SET", "OPTIONAL_ASF",     "PAPER_OUT",
    "PRINT_AREA",  "AUTO_LF",    "MULTI_PART",   "TEAR_OFF",      "CODE_PAGE",        "INTL_SET",
    "PAGE_LENGTH", "PRINT_MODE", "FONT_PAGE1",   "FONT_PAGE2",    "MACRO_TO_PROGRAM", "MACRO_TO_LOAD",
};

void expect_settings(const Settings& got, const Settings& want, const std::string& where) {
    for (std::size_t slot = 0; slot < got.size(); ++slot) {
        EXPECT_EQ(int(got[slot]), int(want[slot])) << where << ": slot " << SLOT_NAMES[slot];
    }
}

Settings with(std::initializer_list<std::pair<SettingSlot, uint8_t>> changes) {
    Settings settings = DEFAULT_SETTINGS;
    for (auto [slot, value] : changes) settings[slot] = value;
    return settings;
}

// One whole run of the program on a scripted keyboard, with the screen kept at every key wait.
struct WholeRun {
    ScriptedDevice device;
    Console console{device};
    MainState state;
    RecordingPort port;
    TempDirectory directory;
    DirectoryMacroStore macros{directory.path()};
    std::vector<Screen> screens;

    RunEnd run() {
        device.on_wait([this](const Screen& screen) { screens.push_back(screen); });
        return run_eds_setup(console, state, port, macros);
    }
    // The screen while the key with this index was awaited.
    const Screen& at_key(std::size_t index) const { return screens.at(index); }

    void expect_shut_down_cleanly(const std::string& where) const {
        EXPECT_TRUE(device.script_finished()) << where << ": keys left unread";
        EXPECT_TRUE(area_is(console.screen(), 1, 1, SCREEN_COLUMNS, SCREEN_ROWS,
                            attribute_of(COLOUR_WHITE, COLOUR_BLACK), ' '))
            << where << ": screen not cleared to black\n"
            << dump(console.screen());
        EXPECT_EQ(console.cursor_shape(), CURSOR_NORMAL) << where;
        EXPECT_EQ(console.cursor_column(), 1) << where;
        EXPECT_EQ(console.cursor_row(), 1) << where;
        EXPECT_EQ(port.opens(), 0) << where << ": the printer was touched";
        EXPECT_TRUE(directory.names().empty()) << where << ": a file was written";
    }
};

// From the category menu on `from`, move to `to` and press Enter.
void open_category(ScriptedDevice& device, RowCode from, RowCode to) {
    device.down((to - from) / 2).enter();
}

void move_bar(ScriptedDevice& device, int moves) {
    if (moves > 0) device.down(moves);
    if (moves < 0) device.up(-moves);
}

// From the category menu on `from`: EXIT, then Enter in the exit dialog.
void exit_from(ScriptedDevice& device, RowCode from) {
    device.down((16 - from) / 2).enter().enter();
}

struct SettingCase {
    const char* name;
    RowCode category;
    RowCode item;  // the group item that opens the picker; 0 when the first font page is the picker
    int moves;     // Down presses in the picker, or Up presses when negative
    SettingSlot slot;
    uint8_t value;
    const char* default_label;
    EdsImage image;  // eds1, eds0, eds3, eds2, eds5
};

constexpr SettingCase SETTING_CASES[] = {
    {"EMULATION to IBM", 4, 4, 1, EMULATION, 4, "STANDARD/EPSON", {0x80, 0, 0, 0, 0}},
    {"RAM USAGE to DOWNLOAD", 4, 6, 1, RAM_USAGE, 4, "BUFFER", {0x40, 0, 0, 0, 0}},
    {"GRAPHICS DIR. to UNI-DIRECTIONAL", 4, 8, -1, GRAPHICS_DIR, 4, "BI-DIRECTIONAL", {0x08, 0, 0, 0, 0}},
    {"PRINT MODE to 10 CPI LQ", 8, 4, 3, PRINT_MODE, 8, "10 CPI DRAFT", {0, 0, 0xC0, 0, 0}},
    {"CHARACTER SET to ITALICS /#1", 8, 6, 1, CHARACTER_SET, 2, "GRAPHICS/#2", {0, 0, 0, 0x80, 0}},
    {"CODE PAGE to #865", 8, 8, 5, CODE_PAGE, 12, "CODE PAGE #437", {0, 0, 0, 0x50, 0}},
    {"CODE PAGE to the second RESERVED", 8, 8, -1, CODE_PAGE, 16, "CODE PAGE #437", {0, 0, 0, 0x70, 0}},
    // With EPSON and GRAPHICS/#2 the code page is encoded, so the international set leaves no trace.
    {"INTL. SET to SPAIN I", 8, 10, -1, INTL_SET, 16, "U.S.A.", {0, 0, 0, 0, 0}},
    {"OPTIONAL ASF to INSTALLED", 10, 4, 1, OPTIONAL_ASF, 2, "NOT INSTALLED", {0x10, 0, 0, 0, 0}},
    {"PAPER-OUT to DISABLED", 10, 6, 1, PAPER_OUT, 4, "ENABLED", {0, 0x40, 0, 0, 0}},
    {"PRINT AREA to TYPE B", 10, 8, 1, PRINT_AREA, 4, "TYPE A", {0, 0x08, 0, 0, 0}},
    {"AUTO-LF to ENABLED", 12, 4, -1, AUTO_LF, 2, "DISABLED", {0x20, 0, 0, 0, 0}},
    {"MULTI-PART to ENABLED", 12, 6, 1, MULTI_PART, 2, "DISABLED", {0, 0x80, 0, 0, 0}},
    {"TEAR OFF to ENABLED", 12, 8, 1, TEAR_OFF, 2, "DISABLED", {0, 0x20, 0, 0, 0}},
    {"PAGE LENGTH to 8 INCH", 12, 10, 2, PAGE_LENGTH, 6, "11 INCH", {0, 0, 0x20, 0, 0}},
    {"first font page to COURIER", 6, 0, 2, FONT_PAGE1, 8, "TMS-ROMN", {0, 0, 0, 0, 0x40}},
    {"first font page to MORE FONTS, second page as it was",
     6,
     0,
     -1,
     FONT_PAGE1,
     18,
     "TMS-ROMN",
     {0, 0, 0, 0, 0xE0}},
    {"EMULATION left where it was", 4, 4, 0, EMULATION, 2, "STANDARD/EPSON", {0, 0, 0, 0, 0}},
};

// From the start of the run up to the picker's first key wait.
void open_picker(ScriptedDevice& device, const SettingCase& c) {
    open_category(device, 4, c.category);
    if (c.item != 0) device.down((c.item - 4) / 2).enter();
}

// How many keys open_picker scripts: one code for Enter, two for each Down.
std::size_t keys_to_picker(const SettingCase& c) {
    return static_cast<std::size_t>((c.category - 4) + 1 + (c.item != 0 ? (c.item - 4) + 1 : 0));
}

PanelPosition picker_panel(const SettingCase& c) {
    return c.item != 0 ? RIGHT_PANEL : MIDDLE_PANEL;
}

TEST(SettingPaths, EverySettingChangesThroughItsCategoryAndReachesTheImage) {
    for (const SettingCase& c : SETTING_CASES) {
        WholeRun run;
        open_picker(run.device, c);
        move_bar(run.device, c.moves);
        run.device.left();
        if (c.item != 0) run.device.left();
        exit_from(run.device, c.category);

        EXPECT_EQ(run.run(), RunEnd::FINISHED) << c.name;
        expect_settings(run.state.settings, with({{c.slot, c.value}}), c.name);
        EXPECT_EQ(encode_eds(run.state.settings), c.image) << c.name;

        // The picker opened on the default value.
        const std::size_t opened = keys_to_picker(c);
        const std::vector<int> bars = bar_rows(run.at_key(opened), picker_panel(c));
        ASSERT_EQ(bars.size(), 1u) << c.name << "\n" << dump(run.at_key(opened));
        EXPECT_EQ(label_at(run.at_key(opened), picker_panel(c), bars[0]), padded(c.default_label)) << c.name;

        // After the commit: the group menu again on the item just edited, or the category menu on FONTS.
        const Screen& back = run.at_key(opened + 2 * static_cast<std::size_t>(std::abs(c.moves)) + 2);
        if (c.item != 0) {
            EXPECT_EQ(bar_rows(back, MIDDLE_PANEL), std::vector<int>{c.item}) << c.name << "\n" << dump(back);
            EXPECT_TRUE(area_blank_on(back, RIGHT_COLUMN, COLOUR_BLUE)) << c.name;
        } else {
            EXPECT_EQ(bar_rows(back, LEFT_PANEL), std::vector<int>{6}) << c.name << "\n" << dump(back);
            EXPECT_TRUE(area_blank_on(back, MIDDLE_COLUMN, COLOUR_BLUE)) << c.name;
        }
        run.expect_shut_down_cleanly(c.name);
    }
}

TEST(SettingPaths, TildeInAPickerEndsTheRunAndKeepsTheSlot) {
    for (const SettingCase& c : SETTING_CASES) {
        // "~" on MORE FONTS opens the second page instead; FontPathTest covers it.
        if (c.item == 0 && c.value == MORE_FONTS_ROW) continue;
        WholeRun run;
        open_picker(run.device, c);
        move_bar(run.device, c.moves);
        run.device.text("~");
        const std::string where = std::string(c.name) + ", then ~ instead of Left";

        EXPECT_EQ(run.run(), RunEnd::FINISHED) << where;
        expect_settings(run.state.settings, DEFAULT_SETTINGS, where);
        run.expect_shut_down_cleanly(where);
    }
}

TEST(FontPath, SecondPageFontIsChosenThroughMoreFonts) {
    WholeRun run;
    open_category(run.device, 4, 6);
    run.device.up().enter();    // MORE FONTS
    run.device.down(3).left();  // LETTER-G
    run.device.left();          // back on MORE FONTS: commit it
    exit_from(run.device, 6);

    EXPECT_EQ(run.run(), RunEnd::FINISHED);
    expect_settings(run.state.settings, with({{FONT_PAGE1, 18}, {FONT_PAGE2, 8}}), "LETTER-G");
    EXPECT_EQ(encode_eds(run.state.settings), (EdsImage{0, 0, 0, 0, 0x50}));

    const Screen& second_page = run.at_key(6);
    EXPECT_EQ(bar_rows(second_page, RIGHT_PANEL), std::vector<int>{2}) << dump(second_page);
    EXPECT_EQ(label_at(second_page, RIGHT_PANEL, 2), "ORATOR         ");
    EXPECT_EQ(label_at(second_page, MIDDLE_PANEL, 18), "MORE FONTS     ");
    EXPECT_TRUE(label_attr_is(second_page, MIDDLE_PANEL, 18, WHITE_ON_BLACK)) << "bar stays on MORE FONTS";

    const Screen& first_page_again = run.at_key(14);
    EXPECT_EQ(bar_rows(first_page_again, MIDDLE_PANEL), std::vector<int>{18}) << dump(first_page_again);
    EXPECT_TRUE(area_blank_on(first_page_again, RIGHT_COLUMN, COLOUR_BLUE));
    run.expect_shut_down_cleanly("LETTER-G");
}

TEST(FontPath, TildeOnTheSecondPageEndsTheRunEvenOnItsRow18) {
    WholeRun run;
    open_category(run.device, 4, 6);
    run.device.up().enter();
    run.device.up().text("~");  // CODE 39, row 18
    EXPECT_EQ(run.run(), RunEnd::FINISHED);
    expect_settings(run.state.settings, DEFAULT_SETTINGS, "~ on CODE 39");
    run.expect_shut_down_cleanly("~ on CODE 39");
}

// The font path on its own, from the first font page.
class FontPathTest : public ::testing::Test {
  protected:
    RowCode run_path() { return run_font_path(console, state); }
    const Screen& screen() const { return console.screen(); }

    ScriptedDevice device;
    Console console{device};
    MainState state;
};

TEST_F(FontPathTest, ReturningFromTheSecondPageStores18OverAFirstPageFont) {
    state.settings[FONT_PAGE1] = 8;           // COURIER
    device.down(5).right().left();            // Right on MORE FONTS opens the second page
    EXPECT_EQ(run_path(), KEY_INPUT_CLOSED);  // the first font page waits again
    EXPECT_EQ(int(state.settings[FONT_PAGE1]), 18);
    EXPECT_EQ(int(state.settings[FONT_PAGE2]), 2);
    EXPECT_EQ(bar_rows(screen(), MIDDLE_PANEL), std::vector<int>{18}) << dump(screen());
    EXPECT_TRUE(area_blank_on(screen(), RIGHT_COLUMN, COLOUR_BLUE)) << dump(screen());
}

TEST_F(FontPathTest, LeftOnMoreFontsStores18WithoutVisitingTheSecondPage) {
    device.up().left();
    EXPECT_EQ(run_path(), MENU_BACK);
    EXPECT_EQ(int(state.settings[FONT_PAGE1]), 18);
    EXPECT_EQ(int(state.settings[FONT_PAGE2]), 2);
    EXPECT_EQ(encode_eds(state.settings).eds5, 0xE0) << "ORATOR, the second page's value";
    EXPECT_NE(text_at(screen(), 56, 5, 6), "ORATOR") << "the second page was drawn";
    EXPECT_TRUE(area_blank_on(screen(), MIDDLE_COLUMN, COLOUR_BLUE)) << dump(screen());
    EXPECT_EQ(console.window(), body_of(LEFT_PANEL));
}

TEST_F(FontPathTest, TildeOnMoreFontsOpensTheSecondPage) {
    device.up().text("~");    // MORE FONTS
    device.down().text("~");  // ORATOR-2, row 4
    EXPECT_EQ(run_path(), 4);
    EXPECT_EQ(text_at(screen(), 56, 5, 6), "ORATOR") << dump(screen());
    EXPECT_EQ(bar_rows(screen(), RIGHT_PANEL), std::vector<int>{4});
    expect_settings(state.settings, DEFAULT_SETTINGS, "~ on ORATOR-2");
}

TEST_F(FontPathTest, TildeOffMoreFontsReturnsTheRowAndCommitsNothing) {
    device.down().text("~");
    EXPECT_EQ(run_path(), 6);
    expect_settings(state.settings, DEFAULT_SETTINGS, "~ on SANSERIF");
    EXPECT_EQ(bar_rows(screen(), MIDDLE_PANEL), std::vector<int>{6});
}

// The group paths on their own.
class GroupPathTest : public ::testing::Test {
  protected:
    const Screen& screen() const { return console.screen(); }

    ScriptedDevice device;
    Console console{device};
    MainState state;
};

TEST_F(GroupPathTest, ACategoryAlwaysOpensItsGroupMenuOnTheFirstItem) {
    for (RowCode category : {4, 8, 10, 12}) {
        ScriptedDevice keys;
        keys.left();
        std::vector<int> first_bar;
        keys.on_wait([&](const Screen& s) {
            if (keys.waits() == 1) first_bar = bar_rows(s, MIDDLE_PANEL);
        });
        Console fresh(keys);
        state.highlighted_row = 8;  // left over from an earlier visit
        EXPECT_EQ(run_group_path(fresh, state, category), MENU_BACK) << "category " << category;
        EXPECT_EQ(first_bar, std::vector<int>{4}) << "category " << category;
        EXPECT_EQ(state.highlighted_row, 4) << "category " << category;
        EXPECT_TRUE(area_blank_on(fresh.screen(), MIDDLE_COLUMN, COLOUR_BLUE)) << "category " << category;
        EXPECT_EQ(fresh.window(), body_of(LEFT_PANEL)) << "category " << category;
    }
}

TEST_F(GroupPathTest, TwoSettingsInOneVisitEachReopenTheMenuOnTheirItem) {
    device.down().enter().down().left();    // CHARACTER SET to ITALICS /#1
    device.down(2).enter().down(4).left();  // INTL. SET to DENMARK I
    device.left();
    EXPECT_EQ(run_group_path(console, state, 8), MENU_BACK);
    EXPECT_EQ(state.highlighted_row, 10);
    expect_settings(state.settings, with({{CHARACTER_SET, 2}, {INTL_SET, 10}}), "PRINT MENU");
    // EPSON with ITALICS /#1 encodes the international set, not the code page.
    EXPECT_EQ(encode_eds(state.settings), (EdsImage{0, 0, 0, 0x90, 0}));
}

TEST_F(GroupPathTest, TheFourEnabledDisabledSettingsStayIndependent) {
    device.down().enter().down().left();  // PAPER-OUT to DISABLED
    device.left();
    EXPECT_EQ(run_group_path(console, state, 10), MENU_BACK);
    device.enter().up().left();     // AUTO-LF to ENABLED
    device.down(2).enter().left();  // TEAR OFF kept DISABLED
    device.left();
    EXPECT_EQ(run_group_path(console, state, 12), MENU_BACK);
    expect_settings(state.settings, with({{PAPER_OUT, 4}, {AUTO_LF, 2}}), "PAPER-OUT, AUTO-LF");
    EXPECT_EQ(encode_eds(state.settings), (EdsImage{0x20, 0x40, 0, 0, 0}));
}

TEST_F(GroupPathTest, TildeInAPickerReturnsItsRowAndKeepsTheSlot) {
    device.down(3).enter().down(2).text("~");  // PAGE LENGTH, bar on 8 INCH
    EXPECT_EQ(run_group_path(console, state, 12), 6);
    expect_settings(state.settings, DEFAULT_SETTINGS, "~ in PAGE LENGTH");
    EXPECT_EQ(bar_rows(screen(), RIGHT_PANEL), std::vector<int>{6}) << "nothing cleared";
}

TEST_F(GroupPathTest, ANonGroupCategoryGoesStraightBack) {
    EXPECT_EQ(run_group_path(console, state, 6), MENU_BACK);
    EXPECT_EQ(device.waits(), 0);
    expect_settings(state.settings, DEFAULT_SETTINGS, "category 6");
}

}  // namespace
