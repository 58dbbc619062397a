// The named group menus and value pickers: each is its panel's item table run under one rule set.
#include "ui/menus.hpp"

#include "ui/menu_items.hpp"

namespace {

// Leaves out run_menu's last argument, the pointer that pick passes, so a group menu has no row to
// commit and its whole answer is the returned row code. Only the panel's items go into the Menu,
// which is why the column and the start row have to come from the caller.
RowCode run_group(Console& console, const Panel& panel, int16_t column, RowCode start_row) {
    return run_menu(console, Menu{panel.items, GROUP_RULES}, column, start_row);
}

// Passes the caller's picker_result on by address, so run_menu writes straight into the caller's
// variable. Since "~" leaves that variable as it was, a caller must look at the returned code
// before it trusts the value, or a row from an earlier pick would be taken for a new choice.
RowCode pick(Console& console, const Panel& panel, const MenuRules& rules, int16_t column, RowCode start_row,
             RowCode& picker_result) {
    return run_menu(console, Menu{panel.items, rules}, column, start_row, &picker_result);
}

}  // namespace

// Runs on the same COMMAND_MENU_PANEL that draw_command_menu_panel paints, so a row added to or
// moved in that table changes the picture and the menu together. The other menus and pickers are
// paired with their drawers in the same way.
RowCode run_command_menu(Console& console, int16_t column, RowCode start_row) {
    return run_group(console, COMMAND_MENU_PANEL, column, start_row);
}
RowCode run_print_menu(Console& console, int16_t column, RowCode start_row) {
    return run_group(console, PRINT_MENU_PANEL, column, start_row);
}
RowCode run_paper_menu(Console& console, int16_t column, RowCode start_row) {
    return run_group(console, PAPER_MENU_PANEL, column, start_row);
}
RowCode run_forms_menu(Console& console, int16_t column, RowCode start_row) {
    return run_group(console, FORMS_MENU_PANEL, column, start_row);
}
RowCode run_save_menu(Console& console, int16_t column, RowCode start_row) {
    return run_group(console, SAVE_MENU_PANEL, column, start_row);
}

// Shares PICKER_RULES with most of the pickers below, so a change to those rules reaches all of
// them at once. Only the first font page and the macro slots have rules of their own.
RowCode pick_emulation(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, EMULATION_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_ram_usage(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, RAM_USAGE_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_graphics_dir(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, GRAPHICS_DIR_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_character_set(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, CHARACTER_SET_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_optional_asf(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, OPTIONAL_ASF_PANEL, PICKER_RULES, column, start_row, picker_result);
}
// The table names no particular setting, and the result tells only which row was chosen; what is
// being switched on or off is known to the caller alone.
RowCode pick_enabled_disabled(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, ENABLED_DISABLED_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_print_area(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, PRINT_AREA_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_print_mode(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, PRINT_MODE_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_page_length(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, PAGE_LENGTH_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_code_page(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, CODE_PAGE_PANEL, PICKER_RULES, column, start_row, picker_result);
}
RowCode pick_intl_set(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, INTL_SET_PANEL, PICKER_RULES, column, start_row, picker_result);
}
// Runs on the FONT MENU panel in the middle column; "MORE FONTS" leads on to the second page.
RowCode pick_font_page1(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    // This panel counts among the group panels, but it runs through pick and not run_group because
    // its rows can be committed as a value. Nothing here opens the second page: the caller has to
    // act on the returned code and call pick_font_page2 itself.
    return pick(console, FONT_MENU_PANEL, FONT_PAGE1_RULES, column, start_row, picker_result);
}
// Back under the ordinary picker rules, with a picker_result of its own to fill, so the caller can
// pass the same variable to both font pages.
RowCode pick_font_page2(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    return pick(console, MORE_FONTS_PANEL, PICKER_RULES, column, start_row, picker_result);
}
// Commits on Enter too, and leaves the list on screen for the save flow's dialog.
RowCode pick_macro_slot(Console& console, int16_t column, RowCode start_row, RowCode& picker_result) {
    // Both differences from the other pickers come in through MACRO_SLOT_RULES; putting
    // PICKER_RULES here would still compile but lose them.
    return pick(console, MACRO_SLOT_PANEL, MACRO_SLOT_RULES, column, start_row, picker_result);
}
