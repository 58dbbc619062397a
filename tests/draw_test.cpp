// Drawing primitives: the cells they paint and the console state they leave.
#include "ui/draw.hpp"

#include <gtest/gtest.h>

#include "support/scripted_device.hpp"
#include "support/screen_text.hpp"

namespace {

// Runs each drawing routine on a screen cleared to blue, then compares single cells and whole
// rectangles with the expected glyphs and attributes. Attributes hold the background in bits 6-4
// and the text colour in bits 3-0, so 0x70 is black on light grey. The tests also check the
// window, colours or cursor left in the console, because the next drawing call starts from them.
constexpr uint8_t BLACK_ON_GREY = 0x70;
// Blue background (1) with the light grey text (7) the console starts with; SetUp never sets a
// text colour.
constexpr uint8_t BLUE_BLANK = 0x17;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        console.set_window(1, 1, 80, 25);
        // Must come before the clear, which fills the cells with the current attribute.
        console.set_background(COLOUR_BLUE);
        console.clear_window();
    }
    const Screen& screen() const { return console.screen(); }

    ScriptedDevice device;
    // Built from device, so device has to be declared first: members are initialised in
    // declaration order.
    Console console{device};
};

TEST_F(DrawTest, PanelBoxHasBodyShadowBoxAndSeparators) {
    draw_panel_box(console, MIDDLE_PANEL);
    // Body columns 32-50, rows 4-22; shadow strip column 31 from row 5 and row 23 from column 31 to 49.
    EXPECT_EQ(console.window(), (Window{32, 4, 50, 22}));
    EXPECT_EQ(console.attribute(), BLACK_ON_GREY);
    // The shadow is the body moved one column left and one row down, so the cell beside the body's
    // top row keeps the blue.
    EXPECT_EQ(attr_at(screen(), 31, 4), BLUE_BLANK);
    // Shadows are black blanks in whatever text colour was current.
    EXPECT_TRUE(area_is(screen(), 31, 5, 31, 23, 0x07, ' '));
    EXPECT_TRUE(area_is(screen(), 31, 23, 49, 23, 0x07, ' '));
    EXPECT_EQ(attr_at(screen(), 50, 23), BLUE_BLANK);
    EXPECT_EQ(attr_at(screen(), 51, 4), BLUE_BLANK);
    // Box at window columns 2 and 18, rows 1 and 19; columns 1 and 19 blank.
    EXPECT_EQ(screen().at(33, 4).code, GLYPH_TOP_LEFT);
    EXPECT_EQ(screen().at(49, 4).code, GLYPH_TOP_RIGHT);
    EXPECT_EQ(screen().at(33, 22).code, GLYPH_BOTTOM_LEFT);
    EXPECT_EQ(screen().at(49, 22).code, GLYPH_BOTTOM_RIGHT);
    for (int row = 4; row <= 22; ++row) {
        EXPECT_EQ(screen().at(32, row).code, ' ') << row;
        EXPECT_EQ(screen().at(50, row).code, ' ') << row;
        EXPECT_EQ(background_of(attr_at(screen(), 50, row)), COLOUR_LIGHT_GREY) << row;
    }
    // Window row y is screen row 3 + y. Odd rows from 3 to 17 are separators and even rows are
    // left blank for items; the side lines run unbroken through both.
    for (int y = 2; y <= 18; ++y) {
        const int row = 3 + y;
        EXPECT_EQ(screen().at(33, row).code, GLYPH_VERTICAL) << row;
        EXPECT_EQ(screen().at(49, row).code, GLYPH_VERTICAL) << row;
        const char expected = y % 2 == 1 ? static_cast<char>(GLYPH_HORIZONTAL) : ' ';
        EXPECT_EQ(text_at(screen(), 34, row, 15), std::string(15, expected)) << row;
    }
}

TEST_F(DrawTest, ItemsHighlightedAndNormalLeaveTheirColours) {
    draw_panel_box(console, LEFT_PANEL);
    draw_item_highlighted(console, ITEM_COLUMN, 4, "SAVE           ");
    EXPECT_EQ(text_at(screen(), 12, 7, 15), "SAVE           ");
    EXPECT_TRUE(area_is(screen(), 12, 7, 26, 7, 0x0F));
    // The highlight colours stay current, so whatever is written next uses them until another call
    // changes them.
    EXPECT_EQ(console.attribute(), 0x0F);
    draw_item_normal(console, ITEM_COLUMN, 4, "SAVE           ");
    EXPECT_TRUE(area_is(screen(), 12, 7, 26, 7, BLACK_ON_GREY));
    EXPECT_EQ(console.attribute(), BLACK_ON_GREY);
}

TEST_F(DrawTest, DialogBoxShadowsAndLeavesItsBodyActive) {
    // Shadow blanks carry the current text colour, hence 0x0F below where the panel test has 0x07.
    console.set_text_colour(COLOUR_WHITE);
    draw_dialog_box(console, 36, 5, 68, 20, COLOUR_RED);
    EXPECT_EQ(console.window(), (Window{36, 5, 68, 20}));
    EXPECT_EQ(console.background(), COLOUR_RED);
    EXPECT_TRUE(area_is(screen(), 35, 6, 35, 21, 0x0F, ' '));
    EXPECT_TRUE(area_is(screen(), 35, 21, 67, 21, 0x0F, ' '));
    EXPECT_EQ(attr_at(screen(), 68, 21), BLUE_BLANK);
    EXPECT_EQ(screen().at(37, 5).code, GLYPH_TOP_LEFT);
    EXPECT_EQ(screen().at(67, 20).code, GLYPH_BOTTOM_RIGHT);
    EXPECT_EQ(attr_at(screen(), 37, 5), 0x4F);
    EXPECT_EQ(screen().at(68, 10).code, ' ');
}

TEST_F(DrawTest, SelectAndClearKeepTheirPromises) {
    draw_panel_box(console, RIGHT_PANEL);
    console.set_text_colour(COLOUR_RED);
    clear_screen_area(console, RIGHT_COLUMN, COLOUR_BLUE);
    // The area is 20 by 20 cells, one more each way than a 19 by 19 panel body, so the shadow is
    // cleared too. Red text on blue gives 0x14.
    EXPECT_TRUE(area_is(screen(), 53, 4, 72, 23, 0x14, ' '));
    EXPECT_EQ(console.window(), (Window{53, 4, 72, 23}));
    select_panel(console, MIDDLE_PANEL);
    EXPECT_EQ(console.window(), (Window{32, 4, 50, 22}));
    EXPECT_EQ(console.attribute(), 0x74);  // text colour kept, background light grey
}

TEST_F(DrawTest, ScreenFrameIsWhiteAndLeavesWhite) {
    // Starts from black so that the white checked below can only come from the frame routine.
    console.set_text_colour(COLOUR_BLACK);
    draw_screen_frame(console);
    EXPECT_EQ(screen().at(2, 1).code, GLYPH_TOP_LEFT);
    EXPECT_EQ(screen().at(79, 1).code, GLYPH_TOP_RIGHT);
    EXPECT_EQ(screen().at(2, 25).code, GLYPH_BOTTOM_LEFT);
    EXPECT_EQ(screen().at(79, 25).code, GLYPH_BOTTOM_RIGHT);
    EXPECT_EQ(attr_at(screen(), 40, 25), 0x1F);
    EXPECT_EQ(console.text_colour(), COLOUR_WHITE);
    EXPECT_EQ(console.cursor_row(), 24);  // nothing wrote the bottom-right cell, so nothing scrolled
    EXPECT_EQ(screen().at(80, 25).code, ' ');
}

}  // namespace
