// The save menu, the macro branch under PROGRAM MACRO and LOAD MACRO, and their dialogs.
#include "macro/save_flow.hpp"

#include <string>

#include "eds/encode.hpp"
#include "macro/macro_file.hpp"
#include "printer/programming.hpp"
#include "ui/draw.hpp"
#include "ui/key_wait.hpp"
#include "ui/menu_loop.hpp"
#include "ui/menus.hpp"
#include "ui/panels.hpp"

namespace {

// The confirmation dialog's body, and what is cleared when it goes: its shadow back to the grey of the
// save menu's right-most body column, then blue where the dialog stood (on Esc) or over the whole right
// of the screen (on Enter).
constexpr ScreenArea CONFIRMATION_BODY{51, 8, 78, 18};
// The body moved one column left and one row down.
constexpr ScreenArea CONFIRMATION_SHADOW{50, 9, 77, 19};
// One row taller than the body, so that the shadow's bottom row, 19, goes as well.
constexpr ScreenArea CONFIRMATION_ON_ESC{51, 8, 78, 19};
constexpr ScreenArea CONFIRMATION_ON_ENTER{51, 4, 78, 23};

constexpr ScreenArea NOTICE_BODY{32, 4, 72, 22};

// Starting at column 3, the 24 glyphs end at column 26.
constexpr int CONFIRMATION_RULE_WIDTH = 24;

struct NoticeLine {
    int colour;
    int x, y;
    const char* text;
};

// Shown for MISSING, NOT_REGULAR and CANNOT_OPEN alike.
constexpr NoticeLine NO_MACRO_FILE_LINES[] = {
    {COLOUR_RED, 6, 2, "NO MACRO FILE DETECTED ON DISK"},
    {COLOUR_BLACK, 4, 4, "The selected macro was not detected"},
    {COLOUR_BLACK, 4, 5, "on your diskette or directory."},
    {COLOUR_WHITE, 4, 7, "Macro files should never be deleted"},
    {COLOUR_WHITE, 4, 8, "from your disk or directory."},
    {COLOUR_BLACK, 4, 10, "Please return to the MACRO MENU and"},
    {COLOUR_BLACK, 4, 11, "re-program the deleted macro."},
    {COLOUR_WHITE, 14, 18, "\"Esc\" - To Exit"},
};

// Row 10 is left free here: draw_macro_not_saved_dialog writes the system's reason there, at
// NOT_SAVED_REASON_ROW.
constexpr NoticeLine MACRO_NOT_SAVED_LINES[] = {
    {COLOUR_RED, 6, 2, "MACRO FILE NOT SAVED ON DISK"},
    {COLOUR_BLACK, 4, 4, "The selected macro could not be"},
    {COLOUR_BLACK, 4, 5, "saved on your diskette or directory."},
    {COLOUR_WHITE, 4, 7, "Any macro file saved before"},
    {COLOUR_WHITE, 4, 8, "under this number is left as it was."},
    {COLOUR_WHITE, 14, 18, "\"Esc\" - To Exit"},
};

constexpr NoticeLine DAMAGED_MACRO_LINES[] = {
    {COLOUR_RED, 6, 2, "MACRO FILE IS DAMAGED"},
    {COLOUR_BLACK, 4, 4, "The selected macro file is shorter"},
    {COLOUR_BLACK, 4, 5, "than a macro file must be."},
    {COLOUR_WHITE, 4, 7, "Its settings were not loaded."},
    {COLOUR_BLACK, 4, 10, "Please return to the MACRO MENU and"},
    {COLOUR_BLACK, 4, 11, "re-program the damaged macro."},
    {COLOUR_WHITE, 14, 18, "\"Esc\" - To Exit"},
};

// N comes from the table itself, so lines can be added to a notice without keeping a count. The
// caller finishes with end_notice once all its text is up.
template <std::size_t N>
void draw_notice(Console& console, const NoticeLine (&lines)[N]) {
    // The box takes the text colour in force, so black is set before it is drawn.
    console.set_text_colour(COLOUR_BLACK);
    draw_dialog_box(console, NOTICE_BODY.left, NOTICE_BODY.top, NOTICE_BODY.right, NOTICE_BODY.bottom,
                    COLOUR_LIGHT_GREY);
    for (const NoticeLine& line : lines) write_at(console, line.x, line.y, line.colour, line.text);
}

// The last step of every notice: the tables end on a white line, so the colours are put back to
// black on light grey, and the beep comes when the text is complete.
void end_notice(Console& console) {
    console.set_background(COLOUR_LIGHT_GREY);
    console.set_text_colour(COLOUR_BLACK);
    console.beep();
}

// Box and rule of both confirmations, in whatever text colour is in force.
void draw_confirmation(Console& console, int number) {
    draw_dialog_box(console, CONFIRMATION_BODY.left, CONFIRMATION_BODY.top, CONFIRMATION_BODY.right,
                    CONFIRMATION_BODY.bottom, COLOUR_RED);
    console.move_cursor(5, 2);
    console.write_text("      MACRO  #%d", number);
    console.move_cursor(3, 3);
    for (int i = 0; i < CONFIRMATION_RULE_WIDTH; ++i) console.write_text("%c", GLYPH_HORIZONTAL);
}

// A notice is up: only Esc takes it away, and the save menu gets its panel back.
RowCode close_notice(Console& console) {
    // With Esc given as both accepted keys, Enter does not close a notice. Closed input is passed
    // up without redrawing, since the run is ending.
    if (wait_for_key(console, KEY_ESC, KEY_ESC) == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
    clear_screen_area(console, DIALOG_AREA, COLOUR_BLUE);
    draw_save_menu_panel(console);
    return MENU_BACK;
}

enum class MacroAction { PROGRAM, LOAD };

// All that differs between PROGRAM MACRO and LOAD MACRO: the setting that remembers the chosen
// row, the confirmation to draw, and what Enter does. run_macro_branch handles the rest for both.
struct MacroBranch {
    SettingSlot slot;
    void (*draw_dialog)(Console&, RowCode);
    MacroAction action;
};

constexpr MacroBranch PROGRAM_MACRO_BRANCH{MACRO_TO_PROGRAM, draw_program_macro_dialog, MacroAction::PROGRAM};
constexpr MacroBranch LOAD_MACRO_BRANCH{MACRO_TO_LOAD, draw_load_macro_dialog, MacroAction::LOAD};

// After the file action; MENU_BACK with the middle panel active, or KEY_INPUT_CLOSED.
RowCode act_on_macro(Console& console, MainState& state, MacroStore& macros, MacroAction action, int number) {
    if (action == MacroAction::PROGRAM) {
        const WriteResult written = write_macro_file(state, macros, number);
        // Success shows no message; the caller has already cleared the right side and made the
        // middle panel active.
        if (written.saved) return MENU_BACK;
        draw_macro_not_saved_dialog(console, written.reason);
        return close_notice(console);
    }
    // Every status has its case and there is no default, so a compiler can warn when a new
    // ReadStatus is left out. After LOADED, state.eds_image holds the macro's values, and a later
    // PROGRAM EDS sends those.
    switch (read_macro_file(state, macros, number)) {
        case ReadStatus::LOADED:
            return MENU_BACK;
        case ReadStatus::TOO_SHORT:
            draw_damaged_macro_dialog(console);
            break;
        case ReadStatus::MISSING:
        case ReadStatus::NOT_REGULAR:
        case ReadStatus::CANNOT_OPEN:
            draw_no_macro_file_dialog(console);
            break;
    }
    return close_notice(console);
}

// MENU_BACK when the branch is done and the save menu may resume; anything else ends the run.
RowCode run_macro_branch(Console& console, MainState& state, MacroStore& macros, const MacroBranch& branch) {
    // Only Esc in the confirmation comes round again, back to the slot list; every other path
    // returns.
    for (;;) {
        draw_macro_slot_panel(console);
        const RowCode remembered = state.settings[branch.slot];
        // Starts as the remembered row, so it holds a usable row even if the picker leaves it
        // alone.
        RowCode picker_result = remembered;
        const RowCode picked = pick_macro_slot(console, ITEM_COLUMN, remembered, picker_result);
        // The return value tells how the picker ended, while picker_result carries the row. A run
        // that is ending leaves here before the setting is touched.
        if (picked != MENU_BACK) return picked;

        // Stored before the confirmation, so that after Esc the list opens on the row just picked.
        // The image is not affected: save_menu_flow encoded it before this change.
        state.settings[branch.slot] = static_cast<uint8_t>(picker_result);
        const RowCode slot = picker_result;
        if (slot == MACRO_SLOT_NONE) {
            clear_screen_area(console, RIGHT_COLUMN, COLOUR_BLUE);
            select_panel(console, MIDDLE_PANEL);
            return MENU_BACK;
        }

        branch.draw_dialog(console, slot);
        const int key = wait_for_key(console, KEY_ENTER, KEY_ESC);
        if (key == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
        // Grey must come before blue because the areas overlap. On Esc, blue then covers columns
        // 51 to 78, leaving just column 50 of the shadow, rows 9 to 19, in the panel's grey; the
        // other way round, grey would stay over columns 51 to 77.
        clear_screen_area(console, CONFIRMATION_SHADOW, COLOUR_LIGHT_GREY);
        if (key == KEY_ESC) {
            clear_screen_area(console, CONFIRMATION_ON_ESC, COLOUR_BLUE);
            select_panel(console, RIGHT_PANEL);
            continue;
        }
        clear_screen_area(console, CONFIRMATION_ON_ENTER, COLOUR_BLUE);
        select_panel(console, MIDDLE_PANEL);
        // MACRO_SLOT_NONE has returned above, which matters because macro_number would turn row 2
        // into macro 8. Row 4 gives macro 1 and row 18 macro 8.
        return act_on_macro(console, state, macros, branch.action, macro_number(slot));
    }
}

}  // namespace

// The choices work together through state.eds_image: PROGRAM EDS sends it, PROGRAM MACRO stores it
// and LOAD MACRO replaces it. Loading macro 3 and then choosing PROGRAM EDS therefore programs
// macro 3's values, until the menu is left and entered again.
RowCode save_menu_flow(Console& console, MainState& state, PrinterPort& port, MacroStore& macros) {
    // A loaded image lasts only while the save menu is up; every SAVE starts from the settings.
    state.eds_image = encode_eds(state.settings);
    draw_save_menu_panel(console);
    state.highlighted_row = SAVE_PROGRAM_EDS;

    for (;;) {
        const RowCode choice = run_save_menu(console, ITEM_COLUMN, state.highlighted_row);
        RowCode result = MENU_BACK;
        switch (choice) {
            case MENU_BACK:
                return MENU_BACK;
            case SAVE_PROGRAM_EDS:
                result = program_eds(console, port, state.eds_image);
                // The macro branches restore the screen themselves, so the panel is redrawn just
                // for this choice.
                if (result == MENU_BACK) draw_save_menu_panel(console);
                break;
            case SAVE_PROGRAM_MACRO:
                result = run_macro_branch(console, state, macros, PROGRAM_MACRO_BRANCH);
                break;
            case SAVE_LOAD_MACRO:
                result = run_macro_branch(console, state, macros, LOAD_MACRO_BRANCH);
                break;
            default:  // KEY_INPUT_CLOSED
                return choice;
        }
        // A macro branch or program_eds can also end the run; its code goes up unchanged, before
        // the highlighted row is updated.
        if (result != MENU_BACK) return result;
        // The menu comes back on the row just used, for example row 8 after LOAD MACRO.
        state.highlighted_row = choice;
    }
}

// The caller passes the list row, not the macro number: row 8 shows "MACRO #3". Drawing is all
// that happens here; run_macro_branch waits for the key.
void draw_program_macro_dialog(Console& console, RowCode slot_row) {
    const int number = macro_number(slot_row);
    draw_confirmation(console, number);
    console.move_cursor(4, 5);
    console.write_text(" Program EDS Settings");
    console.move_cursor(4, 6);
    console.write_text("     As MACRO #%d", number);
    console.move_cursor(4, 8);
    console.write_text("   \"Esc\" - To Exit");
    console.move_cursor(4, 9);
    console.write_text(" \"Enter\" - To Program");
}

void draw_load_macro_dialog(Console& console, RowCode slot_row) {
    const int number = macro_number(slot_row);
    draw_confirmation(console, number);
    console.move_cursor(3, 5);
    console.write_text(" Load MACRO #%d Settings", number);
    console.move_cursor(4, 8);
    console.write_text("   \"Esc\" - To Exit");
    console.move_cursor(4, 9);
    console.write_text("  \"Enter\" - To Load");
}

void draw_no_macro_file_dialog(Console& console) {
    draw_notice(console, NO_MACRO_FILE_LINES);
    end_notice(console);
}

void draw_macro_not_saved_dialog(Console& console, std::string_view reason) {
    draw_notice(console, MACRO_NOT_SAVED_LINES);
    // The system's words: nothing in them may move the cursor, ring, or show as a stray glyph.
    std::string shown(reason.substr(0, NOT_SAVED_REASON_WIDTH));
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) c = '?';
    }
    // A string_view need not end in a null character; the copy in `shown` does, as c_str()
    // requires.
    write_at(console, NOT_SAVED_REASON_COLUMN, NOT_SAVED_REASON_ROW, COLOUR_BLACK, shown.c_str());
    end_notice(console);
}

void draw_damaged_macro_dialog(Console& console) {
    draw_notice(console, DAMAGED_MACRO_LINES);
    end_notice(console);
}
