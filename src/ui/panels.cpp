// The drawers of the group panels and the value panels; each paints its panel from its item table.
#include "ui/panels.hpp"

#include "ui/menu_items.hpp"

// Hands over the whole panel, where run_command_menu takes only its items, and needs no column
// because none is passed to draw_panel. It returns nothing and reads no key; choosing a row is
// left to the menu function on the same table.
void draw_command_menu_panel(Console& console) {
    draw_panel(console, COMMAND_MENU_PANEL);
}
// Painted like the group panels, though its rows are run by pick_font_page1, which can commit a
// value.
void draw_font_menu_panel(Console& console) {
    draw_panel(console, FONT_MENU_PANEL);
}
void draw_print_menu_panel(Console& console) {
    draw_panel(console, PRINT_MENU_PANEL);
}
void draw_paper_menu_panel(Console& console) {
    draw_panel(console, PAPER_MENU_PANEL);
}
void draw_forms_menu_panel(Console& console) {
    draw_panel(console, FORMS_MENU_PANEL);
}
void draw_save_menu_panel(Console& console) {
    draw_panel(console, SAVE_MENU_PANEL);
}

void draw_emulation_panel(Console& console) {
    draw_panel(console, EMULATION_PANEL);
}
void draw_ram_usage_panel(Console& console) {
    draw_panel(console, RAM_USAGE_PANEL);
}
void draw_graphics_dir_panel(Console& console) {
    draw_panel(console, GRAPHICS_DIR_PANEL);
}
void draw_character_set_panel(Console& console) {
    draw_panel(console, CHARACTER_SET_PANEL);
}
void draw_optional_asf_panel(Console& console) {
    draw_panel(console, OPTIONAL_ASF_PANEL);
}
// One panel for each on/off choice that uses it, so a change to its table shows in every place
// where it is drawn.
void draw_enabled_disabled_panel(Console& console) {
    draw_panel(console, ENABLED_DISABLED_PANEL);
}
void draw_print_area_panel(Console& console) {
    draw_panel(console, PRINT_AREA_PANEL);
}
void draw_print_mode_panel(Console& console) {
    draw_panel(console, PRINT_MODE_PANEL);
}
void draw_page_length_panel(Console& console) {
    draw_panel(console, PAGE_LENGTH_PANEL);
}
void draw_code_page_panel(Console& console) {
    draw_panel(console, CODE_PAGE_PANEL);
}
void draw_intl_set_panel(Console& console) {
    draw_panel(console, INTL_SET_PANEL);
}
// The second font page is a panel of its own, separate from FONT_MENU_PANEL, and pairs with
// pick_font_page2.
void draw_more_fonts_panel(Console& console) {
    draw_panel(console, MORE_FONTS_PANEL);
}
void draw_macro_slot_panel(Console& console) {
    draw_panel(console, MACRO_SLOT_PANEL);
}
