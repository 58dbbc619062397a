// The category loop, the exit dialog and shutdown, through the whole run.
#include "core/app.hpp"

#include <gtest/gtest.h>

#include "support/macro_files.hpp"
#include "support/recording_port.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"
#include "ui/draw.hpp"
#include "ui/menu_loop.hpp"

namespace {

// Runs the whole set-up program against a scripted keyboard and checks the screens, the way the
// run ended and the state it left. The fixture's run() copies the screen at each key wait into
// `seen`, so a test picks a moment by index, with seen[0] being the screen before the first code
// is read. An arrow key is two codes, 0 and a scan code, and each code has a wait of its own. A
// test therefore writes its script first, then calls run(), then looks at `seen`.
constexpr uint8_t BAR = 0x0F;  // white on black
constexpr uint8_t GREY_ITEM = 0x70;

// Screen row of MAIN MENU item row r.
constexpr int category_screen_row(int row) { return 3 + row; }

// The order of the members matters: the console is built on the device and the macro store on the
// path of the directory, so each of the two has to be declared after what it uses.
class AppTest : public ::testing::Test {
protected:
    RunEnd run() {
        device.on_wait([this](const Screen& screen) { seen.push_back(screen); });
        return run_eds_setup(console, state, port, macros);
    }
    const Screen& screen() const { return console.screen(); }

    ScriptedDevice device;
    Console console{device};
    MainState state;
    RecordingPort port;
    TempDirectory directory;
    DirectoryMacroStore macros{directory.path()};
    std::vector<Screen> seen;  // the screen at every key wait
};

bool exit_dialog_shown(const Screen& screen) {
    return text_at(screen, 41, 6, 23) == "EXIT EDS SET-UP UTILITY";
}

TEST_F(AppTest, ExitDialogHasItsTextsAndColours) {
    device.up().enter();  // the dialog is on screen at the next key wait
    run();
    ASSERT_GE(seen.size(), 4u);
    // Up takes the waits 0 and 1 (codes 0 and 72), Enter is read at wait 2 with EXIT already
    // highlighted, so wait 3 is the first with the dialog.
    const Screen& dialog = seen[3];
    struct Text {
        int x, y;
        const char* text;
        uint8_t attr;
    };
    const Text texts[] = {
        {10, 3, "EXIT EDS SET-UP UTILITY", 0x70},        {6, 6, "Do You Really Want To Leave The", 0x70},
        {6, 7, "EDS Set-Up Utility?", 0x70},            {13, 10, "\"Enter\" - To Exit", 0x7F},
        {13, 12, "\"Esc\" - Goes Back", 0x7F},
    };
    for (const Text& t : texts) {
        const int length = static_cast<int>(std::string(t.text).size());
        EXPECT_EQ(text_at(dialog, 31 + t.x, 3 + t.y, length), t.text);
        // The right edge is inclusive, hence 30 and not 31: the title starts at column 31 + 10 =
        // 41 and its 23 characters end at 30 + 10 + 23 = 63.
        EXPECT_TRUE(area_is(dialog, 31 + t.x, 3 + t.y, 30 + t.x + length, 3 + t.y, t.attr)) << t.text;
    }
    EXPECT_EQ(dialog.at(33, 4).code, GLYPH_TOP_LEFT);
    EXPECT_EQ(dialog.at(71, 22).code, GLYPH_BOTTOM_RIGHT);
    EXPECT_EQ(attr_at(dialog, 33, 4), 0x70);
    EXPECT_TRUE(area_is(dialog, 31, 5, 31, 23, 0x00, ' ')) << "shadow on the left";
    EXPECT_TRUE(area_is(dialog, 31, 23, 71, 23, 0x00, ' ')) << "shadow below";
}

TEST_F(AppTest, ExitDialogIgnoresAllButEnterAndEsc) {
    device.up().enter();
    // Six plain codes and five pairs of 0 and a scan code, 16 waits in all. The pairs show that
    // neither half is taken for Enter or Esc.
    device.keys({'a', 9, 8, 126, 200, 1, 0, 72, 0, 80, 0, 75, 0, 77, 0, 59});
    device.enter();
    EXPECT_EQ(run(), RunEnd::FINISHED);
    // Every key after the dialog opened left the screen as it was.
    ASSERT_GE(seen.size(), 4u);
    for (size_t i = 3; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], seen[3]) << "key wait " << i;
    EXPECT_TRUE(exit_dialog_shown(seen.back()));
}

TEST_F(AppTest, EscInTheExitDialogGoesBackOnExitWithTheScreenAsBefore) {
    device.up().enter();
    device.esc();
    device.keys({'x'});
    run();
    ASSERT_GE(seen.size(), 5u);
    const Screen& before = seen[2];  // EXIT highlighted, no dialog
    // Wait 3 has the dialog and reads Esc, so wait 4 is the first screen after it closed.
    const Screen& after = seen[4];
    EXPECT_EQ(look_difference(after, before), "");
    EXPECT_TRUE(area_blank(after, 31, 4, 72, 23, COLOUR_BLUE)) << "dialog area blue";
    EXPECT_TRUE(area_is(after, 12, category_screen_row(16), 26, category_screen_row(16), BAR));
    EXPECT_EQ(state.highlighted_row, 16);
}

TEST_F(AppTest, EnterInTheExitDialogRestoresTheScreen) {
    device.up().enter().enter();
    EXPECT_EQ(run(), RunEnd::FINISHED);
    EXPECT_TRUE(device.script_finished());
    EXPECT_EQ(console.window(), (Window{1, 1, 80, 25}));
    for (const Cell& cell : screen().cells) {
        ASSERT_EQ(cell.code, ' ');
        ASSERT_EQ(background_of(cell.attr), COLOUR_BLACK);
        ASSERT_EQ(foreground_of(cell.attr), COLOUR_WHITE);
    }
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.cursor_shape(), CURSOR_NORMAL);
    EXPECT_EQ(port.opens(), 0);
}

TEST_F(AppTest, OnlyExitAndEnterLeaveTheCategoryMenu) {
    // Esc, Tab, Backspace, Left and "~" do nothing; then Right into COMMAND MENU and Left back.
    device.keys({27, 9, 8, 0, 75, 126});
    device.right().left();
    device.keys({'x'});
    EXPECT_EQ(run(), RunEnd::INPUT_CLOSED);
    ASSERT_GE(seen.size(), 7u);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(seen[i], seen[0]) << "key wait " << i;
    EXPECT_EQ(look_difference(seen.back(), seen[0]), "") << "back on COMMAND MENU with the middle column blue";
}

TEST_F(AppTest, LeavingACategoryReopensTheMenuOnIt) {
    device.down(3).enter().left();  // PAPER MENU and back
    device.keys({'x'});
    run();
    EXPECT_EQ(state.highlighted_row, 10);
    EXPECT_TRUE(area_is(seen.back(), 12, category_screen_row(10), 26, category_screen_row(10), BAR));
    EXPECT_TRUE(area_is(seen.back(), 12, category_screen_row(4), 26, category_screen_row(4), GREY_ITEM));
}

TEST_F(AppTest, LostInputEndsTheRunWithTheScreenRestored) {
    // The script runs dry in the category menu, the exit dialog, a group menu and a picker.
    for (const auto& keys : {std::vector<int>{}, std::vector<int>{0, 72, 13}, std::vector<int>{13},
                             std::vector<int>{13, 13}}) {
        // Each script gets its own device, console and state, so that a highlighted row or a
        // screen left by one round cannot influence the next.
        ScriptedDevice dry(keys);
        Console fresh(dry);
        MainState fresh_state;
        EXPECT_EQ(run_eds_setup(fresh, fresh_state, port, macros), RunEnd::INPUT_CLOSED);
        EXPECT_EQ(fresh.cursor_shape(), CURSOR_NORMAL);
        EXPECT_EQ(background_of(fresh.screen().at(40, 12).attr), COLOUR_BLACK);
        // One wait for each code plus the one that finds the input gone: {0, 72, 13} allows four.
        EXPECT_LE(dry.waits(), static_cast<int>(keys.size()) + 1) << "no key is awaited after input is gone";
    }
}

}  // namespace
