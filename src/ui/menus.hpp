// The group menus and the value pickers, each a thin entry over the one menu loop.
// Pickers return MENU_BACK after storing the row to commit in `picker_result`; "~" returns the row under
// the bar and leaves `picker_result` alone. All may return KEY_INPUT_CLOSED.
#pragma once

#include "core/settings.hpp"
#include "ui/console.hpp"

RowCode run_command_menu(Console& console, int16_t column, RowCode start_row);
RowCode run_print_menu(Console& console, int16_t column, RowCode start_row);
RowCode run_paper_menu(Console& console, int16_t column, RowCode start_row);
RowCode run_forms_menu(Console& console, int16_t column, RowCode start_row);
RowCode run_save_menu(Console& console, int16_t column, RowCode start_row);

RowCode pick_emulation(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_ram_usage(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_graphics_dir(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_character_set(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_optional_asf(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_enabled_disabled(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_print_area(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_print_mode(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_page_length(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_code_page(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_intl_set(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_font_page1(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_font_page2(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
RowCode pick_macro_slot(Console& console, int16_t column, RowCode start_row, RowCode& picker_result);
