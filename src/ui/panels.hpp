// The group panels in the middle column and the value panels in the right column.
#pragma once

#include "ui/console.hpp"

// These six belong to the middle column. They take only the console, so a caller cannot move a
// panel from here, while the matching menu functions do need to be told the column.
void draw_command_menu_panel(Console& console);
void draw_font_menu_panel(Console& console);
void draw_print_menu_panel(Console& console);
void draw_paper_menu_panel(Console& console);
void draw_forms_menu_panel(Console& console);
void draw_save_menu_panel(Console& console);

// From here on come the value panels, each matched by a pick function that runs on the same table.
void draw_emulation_panel(Console& console);
void draw_ram_usage_panel(Console& console);
void draw_graphics_dir_panel(Console& console);
void draw_character_set_panel(Console& console);
void draw_optional_asf_panel(Console& console);
void draw_enabled_disabled_panel(Console& console);
void draw_print_area_panel(Console& console);
void draw_print_mode_panel(Console& console);
void draw_page_length_panel(Console& console);
void draw_code_page_panel(Console& console);
void draw_intl_set_panel(Console& console);
void draw_more_fonts_panel(Console& console);
void draw_macro_slot_panel(Console& console);
