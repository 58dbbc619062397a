// PROGRAM EDS on the in-memory console with a recording port: keys, status rule, error dialog, retries.
#include "printer/programming.hpp"

#include <gtest/gtest.h>

#include <string>

#include "printer/command_stream.hpp"
#include "printer/printer_attempt.hpp"
#include "support/preview_screen.hpp"
#include "support/program_run.hpp"
#include "support/recording_port.hpp"
#include "support/stream_bytes.hpp"
#include "ui/draw.hpp"

namespace {

// No byte is zero, so this differs from the default image in all five bytes. The default image is
// the one whose stream is the bare template.
constexpr EdsImage IMAGE{0xC8, 0x40, 0x70, 0x90, 0xE0};

// Left the way the save menu expects: dialog area blue, the middle panel's interior active.
void expect_left_to_save_menu(const ProgramRun& run) {
    EXPECT_EQ(run.result, MENU_BACK);
    for (int row = DIALOG_AREA.top; row <= DIALOG_AREA.bottom; ++row) {
        for (int column = DIALOG_AREA.left; column <= DIALOG_AREA.right; ++column) {
            const Cell& cell = run.screen.at(column, row);
            // The text colour is left out, as a space shows only its background. ASSERT leaves
            // this helper at the first bad cell, so the screen is dumped once, but the calling
            // test goes on.
            ASSERT_TRUE(cell.code == ' ' && background_of(cell.attr) == COLOUR_BLUE)
                << "screen cell (" << column << ", " << row << ") not cleared to blue\n"
                << dump(run.screen);
        }
    }
    EXPECT_EQ(run.window, (Window{MIDDLE_PANEL.left + 1, MIDDLE_PANEL.top - 1, MIDDLE_PANEL.left + 19,
                                  MIDDLE_PANEL.top + 17}));
    EXPECT_EQ(run.background, COLOUR_LIGHT_GREY);
}

struct StatusCase {
    uint8_t status;
    // True when bit 7 is set and bit 6 is clear. 0xB0 (1011 0000) passes although bit 5 is set,
    // 0xD0 (1101 0000) fails on bit 6, and 0x10 (0001 0000) fails on bit 7.
    bool accepted;
};
// Only bits 7 and 6 count: out of paper, I/O error and time-out do not stop the stream.
constexpr StatusCase STATUS_CASES[] = {
    {0x90, true}, {0x80, true}, {0xB0, true}, {0x89, true}, {0xD0, false}, {0x10, false},
};

TEST(ProgramEdsStatus, AcceptedStatusSendsTheStreamRefusedShowsTheErrorDialog) {
    for (const StatusCase& c : STATUS_CASES) {
        const std::string name = "status " + hex_byte(c.status);
        SCOPED_TRACE(name);
        // A refused status gets the dialog; Esc goes back to the preview, where Enter tries again
        // (the printer is ready by then) and the stream goes out.
        RecordingPort port;
        // The second status is for the retry. An accepted first status never gets that far, which
        // the check for a single open confirms below.
        port.statuses({c.status, 0x90});
        ScriptedDevice device;
        device.enter();
        // The refused path needs two more keys: Esc to leave the error dialog and Enter to start
        // again from the preview. A retry therefore takes a fresh Enter at the preview and does
        // not follow from closing the dialog.
        if (!c.accepted) device.esc().enter();
        const ProgramRun run = run_program_eds(port, IMAGE, device);

        expect_left_to_save_menu(run);
        EXPECT_TRUE(run.keys_finished);
        EXPECT_EQ(port.misuse(), 0);
        EXPECT_EQ(port.opens(), port.closes());
        // The run keeps the screen and the bell count as they were at each wait for a key. This
        // must be fatal because the next lines index the first wait.
        ASSERT_FALSE(run.waits.empty());
        EXPECT_TRUE(preview_shown(run.waits[0].screen)) << dump(run.waits[0].screen);
        // The reference preview is drawn directly from IMAGE, without the programming code, so
        // this shows that the dialog presents the image about to be sent.
        EXPECT_EQ(preview_values_on(run.waits[0].screen), preview_values_on(draw_preview_screen(IMAGE)));

        if (c.accepted) {
            EXPECT_EQ(port.opens(), 1);
            EXPECT_EQ(run.bells, 0);
            ASSERT_EQ(port.attempts().size(), 1u);
            EXPECT_TRUE(same_bytes(port.attempts()[0], command_stream_for(IMAGE)));
            continue;
        }
        ASSERT_EQ(run.waits.size(), 3u) << "preview, error dialog, preview again";
        const Screen& error = run.waits[1].screen;
        EXPECT_TRUE(error_dialog_shown(error)) << dump(error);
        EXPECT_EQ(run.waits[1].bells, 1) << "one beep with the error dialog";
        // A refused attempt is still recorded, as an empty entry. That is why the retry is
        // attempts()[1] and the total is two.
        EXPECT_TRUE(port.attempts().front().empty()) << "a refused status sends nothing";
        EXPECT_TRUE(preview_shown(run.waits[2].screen)) << "Esc goes back to the preview\n"
                                                        << dump(run.waits[2].screen);
        EXPECT_FALSE(error_dialog_shown(run.waits[2].screen)) << "the preview is drawn over the dialog";
        EXPECT_EQ(port.opens(), 2);
        // Still one at the end of the run: the successful retry adds no beep.
        EXPECT_EQ(run.bells, 1);
        ASSERT_EQ(port.attempts().size(), 2u);
        EXPECT_TRUE(same_bytes(port.attempts()[1], command_stream_for(IMAGE)));
    }
}

TEST(ProgramEds, DefaultImageSendsTheTemplate) {
    // No status is scripted here, so this test relies on the port reporting ready by default.
    RecordingPort port;
    ScriptedDevice device;
    device.enter();
    const ProgramRun run = run_program_eds(port, EdsImage{}, device);
    expect_left_to_save_menu(run);
    EXPECT_TRUE(same_bytes(port.sent(), COMMAND_STREAM_TEMPLATE));
    EXPECT_EQ(port.finishes(), 1);
}

TEST(ProgramEds, EscAtThePreviewSendsNothingAndOpensNothing) {
    RecordingPort port;
    ScriptedDevice device;
    device.esc();
    const ProgramRun run = run_program_eds(port, IMAGE, device);
    expect_left_to_save_menu(run);
    // The port is left alone until Enter is pressed. Opening it while the preview is still up
    // would fail here even if no byte were sent.
    EXPECT_EQ(port.opens(), 0);
    EXPECT_TRUE(port.sent().empty());
    EXPECT_EQ(run.bells, 0);
}

TEST(ProgramEds, OtherKeysAtThePreviewAndTheDialogChangeNothing) {
    // At the preview: letters, arrows, Tab, Backspace, and extended keys whose scan code is 13 or 27.
    // At the dialog: Enter, letters and arrows do not retry and do not leave.
    RecordingPort port;
    port.statuses({0x10});
    ScriptedDevice device;
    // An extended key arrives as a 0 followed by its scan code. The 13 and 27 sent this way must
    // not be taken for Enter and Esc, so the code after a 0 has to be read and dropped as a pair
    // with it.
    device.text("a~ ").up().left().keys({9, 8}).extended(13).extended(27).enter();
    device.enter().text("q").down().right().extended(27).esc();
    // The first Esc, on the line above, closes the dialog; this one leaves the preview.
    device.esc();
    const ProgramRun run = run_program_eds(port, IMAGE, device);

    expect_left_to_save_menu(run);
    EXPECT_TRUE(run.keys_finished);
    EXPECT_EQ(port.opens(), 1) << "only the one Enter at the preview reached the printer";
    EXPECT_TRUE(port.sent().empty());
    EXPECT_EQ(run.bells, 1);
    // Every wait before that Enter shows the same preview; every wait in the dialog the same dialog.
    const Screen& preview = run.waits.front().screen;
    std::size_t i = 0;
    // The bell count divides the run: it is 0 at every wait before the refusal and 1 from the
    // error dialog on. The wait that receives the Enter still belongs to the preview, since its
    // screen is kept before the key is read.
    for (; i < run.waits.size() && run.waits[i].bells == 0; ++i) {
        ASSERT_EQ(run.waits[i].screen, preview) << "wait " << i << " changed the preview\n"
                                                << dump(run.waits[i].screen);
    }
    // Without a beep the loop would run off the end, so this guards the index below.
    ASSERT_LT(i, run.waits.size());
    const Screen& dialog = run.waits[i].screen;
    EXPECT_TRUE(error_dialog_shown(dialog)) << dump(dialog);
    std::size_t dialog_waits = 0;
    for (; i < run.waits.size() && error_dialog_shown(run.waits[i].screen); ++i, ++dialog_waits) {
        ASSERT_EQ(run.waits[i].screen, dialog) << "wait " << i << " changed the dialog";
    }
    // Waits are counted per code read, not per key, so an extended key makes two: 1 + 1 + 2 + 2 +
    // 2 + 1 = 9. The Enter among them shows that Enter does not retry from the dialog.
    EXPECT_EQ(dialog_waits, 9u) << "Enter, q, Down (2), Right (2), extended 27 (2) and Esc";
    EXPECT_TRUE(preview_shown(run.waits[i].screen));
}

TEST(ProgramEds, ClosedInputEndsAtEveryWait) {
    struct Case {
        const char* name;
        // Raw key codes: 13 is Enter, 27 is Esc, and 0 opens an extended key. When the list runs
        // out the input counts as closed, so each case ends at the wait its name gives.
        std::vector<int> keys;
        int opens;
    };
    const Case cases[] = {
        {"at the preview", {}, 0},
        {"after an extended key's 0", {0}, 0},
        {"at the error dialog", {13}, 1},
        {"after a 0 at the error dialog", {13, 0}, 1},
        {"at the preview after a retry", {13, 27}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        // The refusal makes Enter lead to the error dialog, so the later waits can be reached
        // without a byte being sent.
        port.statuses({0xD0});
        ScriptedDevice device(c.keys);
        const ProgramRun run = run_program_eds(port, IMAGE, device);
        // Closed input must come back as its own result from every depth, including halfway
        // through an extended key and inside the error dialog. Taking it for Esc would return
        // MENU_BACK, and the caller could not tell the two apart.
        EXPECT_EQ(run.result, KEY_INPUT_CLOSED);
        EXPECT_EQ(port.opens(), c.opens);
        EXPECT_EQ(port.closes(), c.opens);
        EXPECT_TRUE(port.sent().empty());
    }
}

TEST(ProgramEds, StoppedTransmissionShowsTheDialogAndTheRetrySendsTheWholeStream) {
    RecordingPort port;
    // Only the first attempt is cut short; the second one takes the whole stream.
    port.stop_after(12, "timed out");
    ScriptedDevice device;
    device.enter().esc().enter();
    const ProgramRun run = run_program_eds(port, IMAGE, device);

    expect_left_to_save_menu(run);
    ASSERT_EQ(run.waits.size(), 3u);
    EXPECT_TRUE(error_dialog_shown(run.waits[1].screen)) << dump(run.waits[1].screen);
    EXPECT_EQ(run.waits[1].bells, 1);
    const std::string reason = "stopped after 12 of 35 bytes: timed out";
    EXPECT_EQ(error_reason_on(run.waits[1].screen), reason);
    ASSERT_EQ(port.attempts().size(), 2u);
    const CommandStream stream = command_stream_for(IMAGE);
    // The first attempt keeps just the 12 bytes the port took. The second must hold all 35, not
    // the remaining 23.
    EXPECT_TRUE(same_bytes(port.attempts()[0], std::span(stream).first(12)));
    EXPECT_TRUE(same_bytes(port.attempts()[1], stream)) << "the retry starts from the first byte";
    EXPECT_EQ(port.finishes(), 1) << "a stopped stream is not finished";
    EXPECT_EQ(port.closes(), 2);
}

TEST(ProgramEds, UnreachedPrinterShowsItsReason) {
    RecordingPort port;
    port.fail_opens(1, "/dev/lp0: No such file or directory");
    ScriptedDevice device;
    device.enter().esc().esc();
    const ProgramRun run = run_program_eds(port, IMAGE, device);

    expect_left_to_save_menu(run);
    ASSERT_EQ(run.waits.size(), 3u);
    EXPECT_TRUE(error_dialog_shown(run.waits[1].screen));
    EXPECT_EQ(error_reason_on(run.waits[1].screen),
              "/dev/lp0: No such file or directory");
    // When the open fails there is nothing to ask for a status, yet the port is still closed once,
    // as after any other attempt.
    EXPECT_EQ(port.status_reads(), 0);
    EXPECT_EQ(port.closes(), 1);
    EXPECT_TRUE(port.sent().empty());
}

// program_printer on its own: the outcome of each way an attempt can end.
TEST(ProgramPrinter, OutcomeOfEachEnding) {
    struct Case {
        const char* name;
        // Sets up the port before the attempt. The lambdas capture nothing, so they fit a plain
        // function pointer.
        void (*script)(RecordingPort&);
        ProgramResult result;
        // Bytes the port took, which alone does not mean success: in the "not drained" case all 35
        // are taken, but the failed finish makes the result STOPPED.
        std::size_t bytes;
        const char* reason;
        // Counts calls to finish, including one that fails. It is 1 only where the whole stream
        // was taken; a refused or half-sent attempt must not reach it.
        int finishes;
    };
    const Case cases[] = {
        {"ready", [](RecordingPort&) {}, ProgramResult::SENT, 35, "", 1},
        {"not reached", [](RecordingPort& p) { p.fail_opens(1, "/dev/lp0: Device or resource busy"); },
         ProgramResult::NOT_READY, 0, "/dev/lp0: Device or resource busy", 0},
        {"busy", [](RecordingPort& p) { p.statuses({0x10}); }, ProgramResult::NOT_READY, 0,
         "status 0x10: printer busy", 0},
        {"acknowledging", [](RecordingPort& p) { p.statuses({0xD0}); }, ProgramResult::NOT_READY, 0,
         "status 0xD0: acknowledge set", 0},
        {"stopped half-way", [](RecordingPort& p) { p.stop_after(20, "Input/output error"); },
         ProgramResult::STOPPED, 20, "stopped after 20 of 35 bytes: Input/output error", 0},
        {"not drained", [](RecordingPort& p) { p.fail_finish("timed out, 3 bytes queued"); },
         ProgramResult::STOPPED, 35, "sent, not drained: timed out, 3 bytes queued", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        c.script(port);
        const ProgramOutcome outcome = program_printer(port, IMAGE);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.sent(), c.result == ProgramResult::SENT);
        EXPECT_EQ(outcome.bytes_taken, c.bytes);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(port.finishes(), c.finishes);
        // One call makes one attempt, whatever the ending. The retry belongs to the dialog loop
        // around it, not to program_printer.
        EXPECT_EQ(port.opens(), 1);
        EXPECT_EQ(port.closes(), 1) << "every attempt closes the port";
        EXPECT_FALSE(port.is_open());
        EXPECT_EQ(port.misuse(), 0);
    }
}

TEST(DrawProgrammingError, DrawsEveryCellOfTheDialog) {
    Screen want{};
    const uint8_t shadow = attribute_of(COLOUR_WHITE, COLOUR_BLACK);
    // Painted before the box, which then covers the part where the two overlap. The spaces carry
    // white on black, so the attribute must match although no text colour can be seen.
    for (int row = 6; row <= 21; ++row) {
        for (int column = 35; column <= 67; ++column) want.at(column, row) = Cell{' ', shadow};
    }
    auto put = [&](int x, int y, uint8_t code) {
        want.at(ERROR_X0 + x, ERROR_Y0 + y) = Cell{code, WHITE_ON_RED};
    };
    // Fills the 33 by 16 body first; the frame and the texts are then laid over it. In the other
    // order the spaces would wipe them out.
    for (int y = 1; y <= 16; ++y) {
        for (int x = 1; x <= 33; ++x) put(x, y, ' ');
    }
    put(2, 1, GLYPH_TOP_LEFT);
    put(32, 1, GLYPH_TOP_RIGHT);
    put(2, 16, GLYPH_BOTTOM_LEFT);
    put(32, 16, GLYPH_BOTTOM_RIGHT);
    // The corners are already set, so the sides run only between them: x 3 to 31 here and y 2 to
    // 15 below.
    for (int x = 3; x <= 31; ++x) {
        put(x, 1, GLYPH_HORIZONTAL);
        put(x, 16, GLYPH_HORIZONTAL);
    }
    for (int y = 2; y <= 15; ++y) {
        put(2, y, GLYPH_VERTICAL);
        put(32, y, GLYPH_VERTICAL);
    }
    // Wording and positions come from the ERROR_TEXTS table, not from copies in this test. Since
    // no reason is passed to the drawing, none is expected.
    for (const ErrorText& t : ERROR_TEXTS) {
        for (int i = 0; t.text[i] != '\0'; ++i) put(t.x + i, t.y, static_cast<uint8_t>(t.text[i]));
    }

    ScriptedDevice device;
    Console console(device);
    draw_programming_error(console);
    int reported = 0;
    for (int row = 1; row <= SCREEN_ROWS && reported < 5; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS && reported < 5; ++column) {
            const Cell& got = console.screen().at(column, row);
            const Cell& expected = want.at(column, row);
            if (got == expected) continue;
            ++reported;
            ADD_FAILURE() << "screen cell (" << column << ", " << row << ") is code " << hex_byte(got.code)
                          << " attr " << hex_byte(got.attr) << ", want code " << hex_byte(expected.code)
                          << " attr " << hex_byte(expected.attr);
        }
    }
    if (reported > 0) ADD_FAILURE() << dump(console.screen());
    EXPECT_EQ(device.bells(), 0) << "the caller beeps, not the drawing";
}

TEST(DrawProgrammingError, ReasonIsWhiteOnItsRowAndCutToFit) {
    struct Case {
        const char* reason;
        const char* shown;
    };
    // The reason is 29 columns wide, the space between the box sides at 2 and 32, and goes on over
    // a second row. "/dev/serial/by-id/usb-0123456" is exactly 29 characters with no space to
    // break at, so the text is cut there and reads back with a space before "789abcdef". In the
    // last case the control characters and 0xB3, the code the preview uses for its box sides, each
    // become a question mark.
    const Case cases[] = {
        {"127.0.0.1:9100: timed out", "127.0.0.1:9100: timed out"},
        {"exactly twenty-nine character", "exactly twenty-nine character"},
        {"/dev/usb/lp0: No such file or directory", "/dev/usb/lp0: No such file or directory"},
        {"stopped after 12 of 35 bytes: Connection reset by peer",
         "stopped after 12 of 35 bytes: Connection reset by peer"},
        {"/dev/serial/by-id/usb-0123456789abcdef: Permission denied",
         "/dev/serial/by-id/usb-0123456 789abcdef: Permission denied"},
        {"bell\a, newline\n, tab\t, \xB3 bar", "bell?, newline?, tab?, ? bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ScriptedDevice device;
        Console console(device);
        draw_programming_error(console, c.reason);
        const Screen& screen = console.screen();
        EXPECT_EQ(error_reason_on(screen), c.shown);
        // Runs over the full width, not just the length of the text, so the cells after a short
        // reason must have the dialog's colours too.
        for (int x = ERROR_REASON_COLUMN; x < ERROR_REASON_COLUMN + ERROR_REASON_WIDTH; ++x) {
            EXPECT_EQ(attr_at(screen, ERROR_X0 + x, ERROR_Y0 + ERROR_REASON_ROW), WHITE_ON_RED)
                << "body column " << x;
        }
        EXPECT_EQ(screen.at(ERROR_X0 + 32, ERROR_Y0 + ERROR_REASON_ROW).code, GLYPH_VERTICAL)
            << "box side kept";
        // The added text must not keep the dialog from being recognised, since the tests above
        // find it on screen with this same check.
        EXPECT_TRUE(error_dialog_shown(screen));
        EXPECT_EQ(device.bells(), 0);
    }
}

}  // namespace
