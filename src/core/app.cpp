// Start-up, the category loop, the exit dialog and shutdown.
#include "core/app.hpp"

#include "core/edit_paths.hpp"
#include "macro/save_flow.hpp"
#include "ui/category_menu.hpp"
#include "ui/draw.hpp"
#include "ui/key_wait.hpp"

namespace {

constexpr const char* TITLE_LINE = "Quilvex XJ7316 ORVELLE/DUSKARA EDS Set-Up Utility 1.6";

// STAY is the one answer that keeps the category loop going. The other two both end it and differ
// in the RunEnd that run_eds_setup returns.
enum class ExitAnswer { LEAVE, STAY, INPUT_CLOSED };

ExitAnswer ask_exit(Console& console) {
    draw_exit_dialog(console);
    const int key = wait_for_key(console, KEY_ENTER, KEY_ESC);
    if (key == KEY_INPUT_CLOSED) return ExitAnswer::INPUT_CLOSED;
    // Leaving takes an explicit Enter; whatever is neither that nor closed input falls through to
    // staying.
    if (key == KEY_ENTER) return ExitAnswer::LEAVE;
    // The loop goes straight back to the category menu without redrawing the start screen, so the
    // dialog has to be wiped and the left panel selected again here.
    clear_screen_area(console, DIALOG_AREA, COLOUR_BLUE);
    select_panel(console, LEFT_PANEL);
    return ExitAnswer::STAY;
}

// Hands the row to the path that serves it and passes that path's result back unchanged. A row
// without an entry in the group table comes back from run_group_path as MENU_BACK, so the loop
// simply shows the menu again.
RowCode run_category_path(Console& console, MainState& state, PrinterPort& port, MacroStore& macros,
                          RowCode category) {
    switch (category) {
        case CATEGORY_FONTS:
            return run_font_path(console, state);
        case CATEGORY_SAVE:
            return save_menu_flow(console, state, port, macros);
        default:
            return run_group_path(console, state, category);
    }
}

}  // namespace

void draw_start_screen(Console& console) {
    console.set_cursor_shape(CURSOR_HIDDEN);
    // The full-screen window comes before the clear, so that the clear is not confined to a
    // smaller window.
    console.set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
    console.set_background(COLOUR_BLUE);
    console.clear_window();
    draw_screen_frame(console);
    console.move_cursor(8, 2);
    console.write_text("%s", TITLE_LINE);

    console.set_background(COLOUR_LIGHT_GREY);
    console.move_cursor(5, 24);
    console.set_text_colour(COLOUR_RED);
    console.write_text("   %c %c", 24, 25);
    console.set_text_colour(COLOUR_BLACK);
    console.write_text(" :Move Cursor/Select Settings   ");
    console.set_text_colour(COLOUR_RED);
    console.write_text("%c", 27);
    console.set_text_colour(COLOUR_BLACK);
    console.write_text(" :Previous Menu   ");
    console.set_text_colour(COLOUR_RED);
    console.write_text("%c", 26);
    console.set_text_colour(COLOUR_BLACK);
    console.write_text(" :Next Menu   ");

    draw_main_menu_panel(console);
}

void draw_exit_dialog(Console& console) {
    console.set_text_colour(COLOUR_BLACK);
    draw_dialog_box(console, 32, 4, 72, 22, COLOUR_LIGHT_GREY);
    write_at(console, 10, 3, COLOUR_BLACK, "EXIT EDS SET-UP UTILITY");
    write_at(console, 6, 6, COLOUR_BLACK, "Do You Really Want To Leave The");
    write_at(console, 6, 7, COLOUR_BLACK, "EDS Set-Up Utility?");
    write_at(console, 13, 10, COLOUR_WHITE, "\"Enter\" - To Exit");
    write_at(console, 13, 12, COLOUR_WHITE, "\"Esc\" - Goes Back");
}

void restore_screen(Console& console) {
    // The window is widened again before the clear, as a panel or dialog may have been selected
    // last. The cursor hidden by draw_start_screen is shown again at the end.
    console.set_window(1, 1, SCREEN_COLUMNS, SCREEN_ROWS);
    console.set_background(COLOUR_BLACK);
    console.clear_window();
    console.move_cursor(1, 1);
    console.set_cursor_shape(CURSOR_NORMAL);
}

RunEnd run_eds_setup(Console& console, MainState& state, PrinterPort& port, MacroStore& macros) {
    draw_start_screen(console);
    state.highlighted_row = CATEGORY_COMMAND;

    RunEnd end = RunEnd::FINISHED;
    for (bool running = true; running;) {
        const RowCode category = run_category_menu(console, ITEM_COLUMN, state.highlighted_row);
        // The rows that lead to a path are even, so an odd code inside the range is not taken for
        // a category and drops to the last branch.
        if (category >= CATEGORY_COMMAND && category <= CATEGORY_SAVE && category % 2 == 0) {
            const RowCode result = run_category_path(console, state, port, macros, category);
            if (result == MENU_BACK) {
                // run_group_path uses the same field for rows of its own menu, so the category has
                // to be put back before its menu is shown again.
                state.highlighted_row = category;
                continue;
            }
            // "~" in a picker ends the run at once; so does input that has gone away.
            if (result == KEY_INPUT_CLOSED) end = RunEnd::INPUT_CLOSED;
            running = false;
        } else if (category == CATEGORY_EXIT) {
            const ExitAnswer answer = ask_exit(console);
            if (answer == ExitAnswer::STAY) {
                state.highlighted_row = CATEGORY_EXIT;
                continue;
            }
            if (answer == ExitAnswer::INPUT_CLOSED) end = RunEnd::INPUT_CLOSED;
            running = false;
        } else {
            // A code that is neither a category nor EXIT also ends the run, and counts as FINISHED
            // unless the input has closed.
            if (category == KEY_INPUT_CLOSED) end = RunEnd::INPUT_CLOSED;
            running = false;
        }
    }
    // Each way out of the loop only clears `running`, so they all pass through this one restore.
    restore_screen(console);
    return end;
}
