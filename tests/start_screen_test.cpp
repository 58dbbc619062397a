// The start screen against the fixed screen map.
#include <gtest/gtest.h>

#include "core/app.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"
#include "ui/draw.hpp"
#include "ui/menu_loop.hpp"

namespace {

// Checks the start screen cell by cell, on an in-memory console with a scripted device in place of
// a terminal. Google Test builds a new fixture for each test and SetUp draws the screen, so no
// test sees another's changes. The device is declared before the console because members are
// constructed in that order and the console is built from it. Positions are screen column and row
// counted from 1, and attributes hold the background in the high digit and the foreground in the
// low one.
class StartScreenTest : public ::testing::Test {
protected:
    void SetUp() override { draw_start_screen(console); }
    const Screen& screen() const { return console.screen(); }

    ScriptedDevice device;
    Console console{device};
};

TEST_F(StartScreenTest, FrameAndTitleAreWhiteOnBlue) {
    EXPECT_EQ(screen().at(2, 1).code, GLYPH_TOP_LEFT);
    EXPECT_EQ(screen().at(79, 1).code, GLYPH_TOP_RIGHT);
    EXPECT_EQ(screen().at(2, 25).code, GLYPH_BOTTOM_LEFT);
    EXPECT_EQ(screen().at(79, 25).code, GLYPH_BOTTOM_RIGHT);
    EXPECT_TRUE(area_is(screen(), 3, 1, 78, 1, 0x1F, GLYPH_HORIZONTAL));
    EXPECT_TRUE(area_is(screen(), 3, 25, 78, 25, 0x1F, GLYPH_HORIZONTAL));
    EXPECT_TRUE(area_is(screen(), 2, 2, 2, 24, 0x1F, GLYPH_VERTICAL));
    EXPECT_TRUE(area_is(screen(), 79, 2, 79, 24, 0x1F, GLYPH_VERTICAL));
    const std::string title = "Quilvex XJ7316 ORVELLE/DUSKARA EDS Set-Up Utility 1.6";
    EXPECT_EQ(text_at(screen(), 8, 2, static_cast<int>(title.size())), title);
    // The title has 53 characters, so starting at column 8 it ends at column 60, which is 7 + 53.
    EXPECT_TRUE(area_is(screen(), 8, 2, 7 + static_cast<int>(title.size()), 2, 0x1F));
    EXPECT_TRUE(area_is(screen(), 1, 1, 1, 25, 0x17, ' ')) << "column 1 stays blank";
    EXPECT_TRUE(area_is(screen(), 80, 1, 80, 25, 0x17, ' ')) << "column 80 stays blank";
    EXPECT_EQ(console.cursor_shape(), CURSOR_HIDDEN);
}

TEST_F(StartScreenTest, KeyHelpLineHasRedKeysAndBlackWordsOnGrey) {
    const std::string line = std::string("   \x18 \x19") + " :Move Cursor/Select Settings   " + "\x1B" +
                             " :Previous Menu   " + "\x1A" + " :Next Menu   ";
    // An assertion that stops the test, since the loop below indexes the line up to offset 71.
    ASSERT_EQ(line.size(), 72u);  // columns 5 to 76
    EXPECT_EQ(text_at(screen(), 5, 24, 72), line);
    for (int column = 5; column <= 76; ++column) {
        const char c = line[static_cast<size_t>(column - 5)];
        // Columns 5 to 10 are red throughout, blanks included; after that only the arrows at
        // columns 43 and 62 are.
        const bool key = c == '\x18' || c == '\x19' || c == '\x1A' || c == '\x1B' || column <= 10;
        EXPECT_EQ(attr_at(screen(), column, 24), key ? 0x74 : 0x70) << "column " << column;
    }
    EXPECT_EQ(attr_at(screen(), 4, 24), 0x17);
    EXPECT_EQ(attr_at(screen(), 77, 24), 0x17);
}

TEST_F(StartScreenTest, MainMenuPanelStandsInTheLeftPanel) {
    EXPECT_EQ(text_at(screen(), 12, 5, 9), "MAIN MENU");
    EXPECT_EQ(attr_at(screen(), 12, 5), 0x74);
    EXPECT_TRUE(area_is(screen(), 12, 6, 26, 6, 0x70, GLYPH_DOUBLE_HORIZONTAL));
    const char* items[] = {"COMMAND MENU", "FONTS MENU", "PRINT MENU", "PAPER MENU", "FORMS MENU", "SAVE", "EXIT"};
    for (int i = 0; i < 7; ++i) {
        // Window rows 4, 6, ... 16 land on screen rows 7 to 19, as the window's first row is
        // screen row 4.
        const int row = 4 + 2 * i;
        EXPECT_EQ(text_at(screen(), 12, 3 + row, 15), highlight_label(items[i]).text) << items[i];
        EXPECT_EQ(attr_at(screen(), 12, 3 + row), 0x70) << items[i];
    }
    EXPECT_EQ(text_at(screen(), 12, 21, 15), std::string(15, ' ')) << "row 18 stays empty";
    EXPECT_TRUE(area_is(screen(), 9, 5, 9, 23, 0x00, ' ')) << "shadow strip on the left";
    EXPECT_TRUE(area_is(screen(), 9, 23, 27, 23, 0x00, ' ')) << "shadow strip below";
    // Drawing leaves the panel's window and colours selected, not the full screen.
    EXPECT_EQ(console.window(), (Window{10, 4, 28, 22}));
    EXPECT_EQ(console.attribute(), 0x70);
}

}  // namespace
