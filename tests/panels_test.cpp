// The group and value panels cell by cell, and the screen a Left key leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "core/app.hpp"
#include "support/panel_expectations.hpp"
#include "support/panel_reading.hpp"
#include "support/scripted_device.hpp"
#include "ui/category_menu.hpp"

namespace {

// Compares drawn panels with tables of expected content, then checks what a Left key leaves on the
// screen. PanelsTest holds a scripted device and a console built on it; its tests draw panels and
// read the screen cells back, with expected_cell working out what a body cell must hold.
// LeftKeyScreenTest walks from the start screen towards a picker and keeps two copies of the
// screen on the way, and its tests play the remaining keys and compare with those copies. Keys are
// used up in the order they were queued, so the menu calls must keep that order.
struct ExpectedCell {
    uint8_t code;
    int attr;  // -1: a blank left by clearing the body, where only the light grey background counts
};

// What window cell (x, y) of the panel's 19 x 19 body must hold.
ExpectedCell expected_cell(const ExpectedPanel& panel, int x, int y) {
    constexpr int BLANK = -1;
    // The margins come first because they also cover the box rows: the corners stand in columns 2
    // and 18, not in 1 and 19.
    if (x == 1 || x == 19) return {' ', BLANK};
    if (y == 1)
        return {x == 2 ? GLYPH_TOP_LEFT : x == 18 ? GLYPH_TOP_RIGHT : GLYPH_HORIZONTAL, BLACK_ON_GREY};
    if (y == 19) {
        return {x == 2 ? GLYPH_BOTTOM_LEFT : x == 18 ? GLYPH_BOTTOM_RIGHT : GLYPH_HORIZONTAL, BLACK_ON_GREY};
    }
    if (x == 2 || x == 18) return {GLYPH_VERTICAL, BLACK_ON_GREY};
    // Inside the box, odd rows are rules and even rows hold texts, so texts can stand in rows 2, 4
    // and so on up to 18.
    if (y % 2 == 1) {
        const bool title_rule = panel.title != nullptr && y == 3;
        return {title_rule ? GLYPH_DOUBLE_HORIZONTAL : GLYPH_HORIZONTAL, BLACK_ON_GREY};
    }
    std::string text;
    int attr = BLACK_ON_GREY;
    if (panel.title != nullptr && y == 2) {
        text = panel.title;
        attr = RED_ON_GREY;
    }
    // The last item with a matching row wins. A row with neither title nor item keeps an empty
    // text and so expects cleared blanks right across.
    for (const ExpectedItem& item : panel.items) {
        if (item.row == y) text = item.text;
    }
    // Left of ITEM_COLUMN the difference is negative and wraps to a huge index, so the size check
    // rejects it just like a column past the end. With a text of 8 characters, indexes 0 to 7 are
    // text and index 8 is a cleared blank.
    const auto i = static_cast<std::size_t>(x - ITEM_COLUMN);
    // Blanks inside a text (and the four after "NONE") are written in the text's colour.
    if (i < text.size()) return {static_cast<uint8_t>(text[i]), attr};
    return {' ', BLANK};
}

class PanelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The full window and the blue must be set before the clear, or a panel drawn earlier
        // would stay partly visible.
        console.set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
        console.set_background(COLOUR_BLUE);
        console.clear_window();
        // White is in force when a flow draws a panel (a bar was drawn last), so blanks that are cleared
        // differ from blanks that are written in black.
        console.set_text_colour(COLOUR_WHITE);
    }
    const Screen& screen() const { return console.screen(); }

    ScriptedDevice device;
    Console console{device};
};

TEST_F(PanelsTest, EveryPanelShowsItsBoxSeparatorsTitleAndItemsCellByCell) {
    for (const ExpectedPanel& panel : EXPECTED_PANELS) {
        // GoogleTest calls SetUp once per test, but drawing leaves the window on the panel's body.
        // Calling it again gives each panel a fresh blue screen.
        SetUp();
        panel.draw(console);
        for (int y = 1; y <= 19; ++y) {
            for (int x = 1; x <= 19; ++x) {
                const int column = body_column(panel.at) + x - 1;
                const int row = screen_row(panel.at, y);
                const ExpectedCell want = expected_cell(panel, x, y);
                const Cell& got = screen().at(column, row);
                EXPECT_EQ(got.code, want.code)
                    << panel.name << ": screen cell (" << column << ", " << row << ")";
                if (want.attr < 0) {
                    EXPECT_EQ(background_of(got.attr), COLOUR_LIGHT_GREY)
                        << panel.name << ": background of screen cell (" << column << ", " << row << ")";
                } else {
                    EXPECT_EQ(got.attr, want.attr)
                        << panel.name << ": attribute of screen cell (" << column << ", " << row << ")";
                }
            }
        }
        EXPECT_EQ(console.window(), body_of(panel.at)) << panel.name;
        EXPECT_EQ(console.attribute(), BLACK_ON_GREY) << panel.name << ": black on light grey left in force";
    }
}

TEST_F(PanelsTest, ShadowIsOneColumnLeftAndOneRowBelowTheBody) {
    for (const ExpectedPanel& panel : EXPECTED_PANELS) {
        SetUp();
        panel.draw(console);
        const int left = panel.at.left;
        const int top = panel.at.top;
        // Both strips are 19 cells long and share the corner at (left, top + 18). With top 5 the
        // upright strip fills rows 5 to 23, and row 4 above it must stay blue.
        EXPECT_TRUE(area_blank_on(screen(),
                                  {static_cast<int16_t>(left), static_cast<int16_t>(top),
                                   static_cast<int16_t>(left), static_cast<int16_t>(top + 18)},
                                  COLOUR_BLACK))
            << panel.name << ": shadow strip in column " << left;
        EXPECT_TRUE(area_blank_on(screen(),
                                  {static_cast<int16_t>(left), static_cast<int16_t>(top + 18),
                                   static_cast<int16_t>(left + 18), static_cast<int16_t>(top + 18)},
                                  COLOUR_BLACK))
            << panel.name << ": shadow strip in row " << top + 18;
        EXPECT_EQ(background_of(attr_at(screen(), left, top - 1)), COLOUR_BLUE)
            << panel.name << ": cell above the shadow strip, (" << left << ", " << top - 1 << ")";
        EXPECT_EQ(background_of(attr_at(screen(), left + 19, top + 18)), COLOUR_BLUE)
            << panel.name << ": cell right of the shadow row, (" << left + 19 << ", " << top + 18 << ")";
        EXPECT_EQ(background_of(attr_at(screen(), left + 20, top)), COLOUR_BLUE)
            << panel.name << ": nothing right of the body";
    }
}

// The screen positions users see: middle panel texts from column 34, right panel from 56, row 3 + r.
TEST_F(PanelsTest, ItemTextsStandAtTheirScreenColumnsAndRows) {
    draw_print_menu_panel(console);
    EXPECT_EQ(text_at(screen(), 34, 5, 10), "PRINT MENU");
    EXPECT_EQ(text_at(screen(), 34, 6, 15), std::string(15, static_cast<char>(GLYPH_DOUBLE_HORIZONTAL)));
    EXPECT_EQ(text_at(screen(), 34, 9, 13), "CHARACTER SET");
    EXPECT_EQ(text_at(screen(), 34, 13, 9), "INTL. SET");

    draw_code_page_panel(console);
    EXPECT_EQ(text_at(screen(), 56, 5, 14), "CODE PAGE #437");
    EXPECT_EQ(text_at(screen(), 56, 6, 15), std::string(15, static_cast<char>(GLYPH_HORIZONTAL)));
    EXPECT_EQ(text_at(screen(), 56, 17, 8), "RESERVED");
    EXPECT_EQ(text_at(screen(), 56, 19, 8), "RESERVED");
    EXPECT_EQ(text_at(screen(), 56, 21, 15), std::string(15, ' ')) << "row 18 stays empty";

    // Drawn over the code page panel without a fresh screen: these nine cells held "CODE PAGE"
    // before, so the blanks after NONE show that the old text is gone.
    draw_macro_slot_panel(console);
    EXPECT_EQ(text_at(screen(), 56, 5, 9), "NONE     ");
    EXPECT_EQ(text_at(screen(), 56, 21, 8), "MACRO #8");
}

// Start screen, COMMAND MENU, EMULATION, then Down and Left in the picker and Left in the group menu.
class LeftKeyScreenTest : public PanelsTest {
  protected:
    void SetUp() override {
        // The category menu takes the first Enter and the group menu the second, both during this
        // set-up. Down and the first Left are for the picker, and the last Left is for the group
        // menu when a test runs it again.
        device.enter().enter().down().left().left();
        draw_start_screen(console);
        ASSERT_EQ(run_category_menu(console, ITEM_COLUMN, CATEGORY_COMMAND), CATEGORY_COMMAND);
        // Copied before the next panel is drawn, so it shows the main menu alone; after_group
        // likewise lacks the picker's panel.
        after_category = screen();
        draw_command_menu_panel(console);
        ASSERT_EQ(run_command_menu(console, ITEM_COLUMN, 4), 4);
        after_group = screen();
        draw_emulation_panel(console);
    }

    Screen after_category;
    Screen after_group;
};

// LEFT_COLUMN is 20 by 20 cells, a 19 by 19 body plus the shadow's column and row. The five areas
// together leave out just columns 29 to 72 of rows 4 to 23.
constexpr ScreenArea LEFT_COLUMN{9, 4, 28, 23};
constexpr ScreenArea ABOVE_PANELS{1, 1, 80, 3};
constexpr ScreenArea BELOW_PANELS{1, 24, 80, 25};
constexpr ScreenArea LEFT_OF_PANELS{1, 4, 8, 23};
constexpr ScreenArea RIGHT_OF_PANELS{73, 4, 80, 23};

TEST_F(LeftKeyScreenTest, LeftInAPickerClearsTheRightColumnAndReselectsTheIntactGroupPanel) {
    RowCode picker_result = 0;
    ASSERT_EQ(pick_emulation(console, ITEM_COLUMN, 2, picker_result), MENU_BACK);
    // Down moved the bar from row 2 to row 4, and the picker hands that row back although Left
    // chose nothing.
    EXPECT_EQ(picker_result, 4);
    EXPECT_TRUE(area_blank_on(screen(), RIGHT_COLUMN, COLOUR_BLUE)) << dump(screen());
    EXPECT_TRUE(area_unchanged(after_group, screen(), MIDDLE_COLUMN)) << dump(screen());
    EXPECT_EQ(label_at(screen(), MIDDLE_PANEL, 4), "EMULATION      ");
    EXPECT_TRUE(label_attr_is(screen(), MIDDLE_PANEL, 4, WHITE_ON_BLACK)) << "the bar on EMULATION";
    EXPECT_EQ(console.window(), body_of(MIDDLE_PANEL));
    EXPECT_EQ(console.background(), COLOUR_LIGHT_GREY);
    for (ScreenArea area : {LEFT_COLUMN, ABOVE_PANELS, BELOW_PANELS, LEFT_OF_PANELS, RIGHT_OF_PANELS}) {
        EXPECT_TRUE(area_unchanged(after_group, screen(), area))
            << "area " << area.left << "," << area.top << "-" << area.right << "," << area.bottom;
    }
}

TEST_F(LeftKeyScreenTest, LeftInAGroupMenuClearsTheMiddleColumnAndReselectsTheMainMenu) {
    RowCode picker_result = 0;
    // Uses up Down and the first Left, so that the group menu below reads the last one. It runs
    // without a redraw, relying on the window the picker put back.
    ASSERT_EQ(pick_emulation(console, ITEM_COLUMN, 2, picker_result), MENU_BACK);
    ASSERT_EQ(run_command_menu(console, ITEM_COLUMN, 4), MENU_BACK);
    EXPECT_TRUE(area_blank_on(screen(), MIDDLE_COLUMN, COLOUR_BLUE)) << dump(screen());
    EXPECT_TRUE(area_blank_on(screen(), RIGHT_COLUMN, COLOUR_BLUE)) << dump(screen());
    EXPECT_TRUE(area_unchanged(after_category, screen(), LEFT_COLUMN)) << dump(screen());
    EXPECT_EQ(label_at(screen(), LEFT_PANEL, 4), "COMMAND MENU   ");
    EXPECT_TRUE(label_attr_is(screen(), LEFT_PANEL, 4, WHITE_ON_BLACK)) << "the bar on COMMAND MENU";
    EXPECT_EQ(console.window(), body_of(LEFT_PANEL));
    EXPECT_EQ(console.background(), COLOUR_LIGHT_GREY);
    for (ScreenArea area : {ABOVE_PANELS, BELOW_PANELS, LEFT_OF_PANELS, RIGHT_OF_PANELS}) {
        EXPECT_TRUE(area_unchanged(after_category, screen(), area))
            << "area " << area.left << "," << area.top << "-" << area.right << "," << area.bottom;
    }
}

}  // namespace
