// The PROGRAM EDS interaction: preview and keys here, the attempt itself in program_printer.
#include "printer/programming.hpp"

#include <array>
#include <string>

#include "eds/preview.hpp"
#include "printer/printer_attempt.hpp"
#include "ui/draw.hpp"
#include "ui/key_wait.hpp"
#include "ui/menu_loop.hpp"

namespace {

// The reason comes from the system (a path, an errno text): nothing in it may move the cursor or ring.
std::string printable(std::string_view text) {
    std::string shown;
    for (char c : text) {
        // Each input byte gives exactly one output byte, so a piece already cut to 29 still fits
        // its row. A tab becomes one question mark, a two-byte UTF-8 character two.
        const auto byte = static_cast<unsigned char>(c);
        shown.push_back(byte >= 0x20 && byte < 0x7F ? c : '?');
    }
    return shown;
}

// Splits the reason over the dialog's reason rows at blanks, so "path: cause" keeps its cause.
std::array<std::string, ERROR_REASON_ROWS> wrap_reason(std::string_view reason) {
    std::array<std::string, ERROR_REASON_ROWS> rows;
    for (std::string& row : rows) {
        // What is left fits whole, and the rows after it stay empty strings.
        if (reason.size() <= static_cast<size_t>(ERROR_REASON_WIDTH)) {
            row = printable(reason);
            break;
        }
        // The search starts at index 29, one past the last character that fits, so a word ending
        // exactly at the edge stays whole: with blanks at 10 and 29 the cut is 29.
        size_t cut = reason.rfind(' ', static_cast<size_t>(ERROR_REASON_WIDTH));
        // With no blank, or just a leading one, the text is split hard at 29; a cut of 0 would
        // waste the row.
        if (cut == std::string_view::npos || cut == 0) cut = static_cast<size_t>(ERROR_REASON_WIDTH);
        row = printable(reason.substr(0, cut));
        reason.remove_prefix(cut);
        while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
    }
    return rows;
}

}  // namespace

void draw_programming_error(Console& console, std::string_view reason) {
    // draw_dialog_box sets the background but draws its frame in the current text colour, so white
    // has to be chosen first.
    console.set_text_colour(COLOUR_WHITE);
    draw_dialog_box(console, 36, 5, 68, 20, COLOUR_RED);
    write_at(console, 4, 2, COLOUR_WHITE, "*** PROGRAMMING ERROR  ***");
    write_at(console, 5, 7, COLOUR_WHITE, "COULD NOT PROGRAM EEPROM");
    write_at(console, 8, 10, COLOUR_WHITE, "CHECK THE PRINTER!");
    write_at(console, 10, 15, COLOUR_WHITE, "\"Esc\" - To Exit");
    if (!reason.empty()) {
        const auto rows = wrap_reason(reason);
        for (int i = 0; i < ERROR_REASON_ROWS; ++i) {
            write_at(console, ERROR_REASON_COLUMN, ERROR_REASON_ROW + i, COLOUR_WHITE,
                     rows[static_cast<size_t>(i)].c_str());
        }
    }
}

RowCode program_eds(Console& console, PrinterPort& port, const EdsImage& image) {
    for (;;) {
        draw_eds_preview(console);
        show_eds_values(console, image);
        const int key = wait_for_key(console, KEY_ENTER, KEY_ESC);
        // Closed input returns at once and leaves the screen as it stands; the clean-up below
        // belongs to Esc and to a sent stream.
        if (key == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
        if (key == KEY_ESC) break;

        const ProgramOutcome outcome = program_printer(port, image);
        if (outcome.sent()) break;

        draw_programming_error(console, outcome.reason);
        console.beep();
        // Both wanted keys are Esc, so Enter does not dismiss the error. The loop then redraws the
        // preview, where Enter starts a fresh attempt.
        if (wait_for_key(console, KEY_ESC, KEY_ESC) == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
    }
    // Clearing leaves its own window and blue active, so the panel is selected after it.
    clear_screen_area(console, DIALOG_AREA, COLOUR_BLUE);
    select_panel(console, MIDDLE_PANEL);
    return MENU_BACK;
}
