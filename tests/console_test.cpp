// The console services over the in-memory screen.
#include "ui/console.hpp"

#include <gtest/gtest.h>

#include "support/scripted_device.hpp"
#include "support/screen_text.hpp"

namespace {

// Drives a Console over a scripted device and checks what each call leaves behind: the window, the
// cursor, the attribute byte and the screen cells. Coordinates count from 1. move_cursor takes a
// position inside the active window, while cursor_column and cursor_row report absolute screen
// positions. An accepted set_window puts the cursor in the new top-left corner, so a test that
// needs another starting place calls move_cursor after it.
struct WindowCase {
    const char* name;
    Window request;
    bool accepted;
};

constexpr WindowCase WINDOW_CASES[] = {
    {"whole screen", {1, 1, 80, 25}, true},
    {"one cell", {80, 25, 80, 25}, true},
    {"left of screen", {0, 1, 10, 10}, false},
    {"above screen", {1, 0, 10, 10}, false},
    {"right past 80", {1, 1, 81, 10}, false},
    {"bottom past 25", {1, 1, 10, 26}, false},
    {"left after right", {11, 1, 10, 10}, false},
    {"top after bottom", {1, 11, 10, 10}, false},
};

TEST(ConsoleWindow, AcceptsOnlyRectanglesOnTheScreen) {
    for (const WindowCase& c : WINDOW_CASES) {
        ScriptedDevice device;
        Console console(device);
        // Gives every request a known state to replace or keep. Position (3, 3) in this window is
        // column 5 + 3 - 1 = 7 and row 6 + 3 - 1 = 8, away from the corner, so a refused request
        // that still reset the cursor would show.
        console.set_window(5, 6, 20, 15);
        console.move_cursor(3, 3);
        console.set_window(c.request.left, c.request.top, c.request.right, c.request.bottom);
        if (c.accepted) {
            EXPECT_EQ(console.window(), c.request) << c.name;
            EXPECT_EQ(console.cursor_column(), c.request.left) << c.name;
            EXPECT_EQ(console.cursor_row(), c.request.top) << c.name;
        } else {
            EXPECT_EQ(console.window(), (Window{5, 6, 20, 15})) << c.name;
            EXPECT_EQ(console.cursor_column(), 7) << c.name;
            EXPECT_EQ(console.cursor_row(), 8) << c.name;
        }
    }
}

TEST(ConsoleAttribute, ColoursSetTheirOwnBitsOnly) {
    ScriptedDevice device;
    Console console(device);
    console.set_background(COLOUR_BLUE);
    console.set_text_colour(0xFF);  // blink and bright white; the background is kept
    EXPECT_EQ(console.attribute(), 0x9F);
    console.set_background(0x0C);  // only the low three bits count
    EXPECT_EQ(console.attribute(), 0xCF);
    // The text colour owns bit 7 as well as bits 3-0, so red (4) also clears the blink bit: 0xCF
    // becomes 0x44, with background 4 kept.
    console.set_text_colour(COLOUR_RED);
    EXPECT_EQ(console.attribute(), 0x44);
}

TEST(ConsoleCursor, OutsideTheWindowLeavesItAndTheNextWriteGoesThere) {
    ScriptedDevice device;
    Console console(device);
    console.set_window(10, 5, 19, 9);
    console.move_cursor(2, 3);
    // The window is 10 columns by 5 rows, so 11 and 6 are the first values past its far edges.
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-3, -3}}) {
        console.move_cursor(x, y);
        EXPECT_EQ(console.cursor_column(), 11);
        EXPECT_EQ(console.cursor_row(), 7);
    }
    console.write_text("A");
    EXPECT_EQ(console.screen().at(11, 7).code, 'A');
}

TEST(ConsoleWrite, ControlBytesMoveTheCursorAndOthersAreGlyphs) {
    ScriptedDevice device;
    Console console(device);
    console.set_window(10, 5, 19, 9);
    console.set_background(COLOUR_BLUE);
    console.set_text_colour(COLOUR_WHITE);
    console.clear_window();
    console.move_cursor(1, 1);
    console.write_text("\b");  // in the left column: stays
    EXPECT_EQ(console.cursor_column(), 10);
    // After b the cursor is in column 12. The backspace takes it to 11, where c replaces b and
    // moves it to 12 again, the column the line feed below must keep.
    console.write_text("ab\bc");
    EXPECT_EQ(text_at(console.screen(), 10, 5, 2), "ac");
    console.write_text("\n");  // down, same column
    EXPECT_EQ(console.cursor_column(), 12);
    EXPECT_EQ(console.cursor_row(), 6);
    console.write_text("\r");  // to the left column
    EXPECT_EQ(console.cursor_column(), 10);
    console.write_text("\a");
    EXPECT_EQ(device.bells(), 1);
    EXPECT_EQ(console.cursor_column(), 10);
    // Byte 9 must land as one cell, not expand as a tab.
    console.write_text("%c%c%c%c", 9, 24, 0xCD, 0xFF);
    EXPECT_EQ(text_at(console.screen(), 10, 6, 4), "\x09\x18\xCD\xFF");
    EXPECT_EQ(attr_at(console.screen(), 13, 6), 0x1F);
}

TEST(ConsoleWrite, WrapsAtTheRightColumnAndScrollsAtTheBottom) {
    ScriptedDevice device;
    Console console(device);
    console.set_window(1, 1, 80, 25);
    console.set_background(COLOUR_BLUE);
    // Paints the whole screen 0x17, so that a scroll reaching past the small red window would show
    // in the attributes.
    console.clear_window();
    console.set_window(10, 5, 13, 7);  // 4 x 3
    console.set_background(COLOUR_RED);
    console.write_text("abcdefghijkl");  // fills the window; cursor wraps below and scrolls
    EXPECT_EQ(text_at(console.screen(), 10, 5, 4), "efgh");
    EXPECT_EQ(text_at(console.screen(), 10, 6, 4), "ijkl");
    EXPECT_EQ(text_at(console.screen(), 10, 7, 4), "    ");
    EXPECT_EQ(attr_at(console.screen(), 10, 7), 0x47);
    EXPECT_EQ(console.cursor_column(), 10);
    EXPECT_EQ(console.cursor_row(), 7);
    // Nothing outside the window moved.
    EXPECT_EQ(attr_at(console.screen(), 14, 5), 0x17);
    EXPECT_EQ(attr_at(console.screen(), 10, 8), 0x17);
    console.write_text("\n\n");  // line feeds on the bottom row scroll too
    // The first line feed brings "ijkl" up to row 5 and the second pushes it out.
    EXPECT_EQ(text_at(console.screen(), 10, 5, 4), "    ");
}

TEST(ConsoleKeys, ReadKeyPassesTheDeviceCodesAndCursor) {
    ScriptedDevice device;
    device.keys({65, 0, 72});
    Console console(device);
    console.set_cursor_shape(CURSOR_HIDDEN);
    console.move_cursor(4, 7);
    EXPECT_EQ(console.read_key(), 65);
    EXPECT_EQ(console.read_key(), 0);
    EXPECT_EQ(console.read_key(), 72);
    // The script is used up after three codes; the 0 before was an ordinary code, not the end.
    EXPECT_EQ(console.read_key(), KEY_INPUT_CLOSED);
    EXPECT_EQ(device.last_cursor().column, 4);
    EXPECT_EQ(device.last_cursor().row, 7);
    EXPECT_EQ(device.last_cursor().shape, CURSOR_HIDDEN);
}

}  // namespace
