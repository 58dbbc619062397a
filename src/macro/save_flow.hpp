// SAVE: program the printer, store the image as a macro file, or load one back.
#pragma once

#include <string_view>

#include "core/main_state.hpp"
#include "macro/macro_store.hpp"
#include "printer/port.hpp"
#include "ui/console.hpp"

// Save menu rows.
constexpr RowCode SAVE_PROGRAM_EDS = 4;
constexpr RowCode SAVE_PROGRAM_MACRO = 6;
constexpr RowCode SAVE_LOAD_MACRO = 8;
// The macro slot row that stands for no macro.
constexpr RowCode MACRO_SLOT_NONE = 2;

// The category path of SAVE. MENU_BACK when the user left the save menu; anything else ends the run
// at once ("~" in a macro slot picker, or KEY_INPUT_CLOSED).
RowCode save_menu_flow(Console& console, MainState& state, PrinterPort& port, MacroStore& macros);

// The red confirmations over the macro slot list, for a slot row 4 to 18. They set no text colour:
// box and texts take the white that the slot picker's bar leaves in force.
void draw_program_macro_dialog(Console& console, RowCode slot_row);
void draw_load_macro_dialog(Console& console, RowCode slot_row);

// The light grey notices over the save menu; each beeps, and only Esc closes it.
void draw_no_macro_file_dialog(Console& console);
// `reason` is the system's, cut to the width of the box.
void draw_macro_not_saved_dialog(Console& console, std::string_view reason);
void draw_damaged_macro_dialog(Console& console);

// Where the not-saved reason goes, and how much of it fits between the box sides.
constexpr int NOT_SAVED_REASON_COLUMN = 4;
constexpr int NOT_SAVED_REASON_ROW = 10;
constexpr int NOT_SAVED_REASON_WIDTH = 36;
