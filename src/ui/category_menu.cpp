// The seven categories of the MAIN MENU.
#include "ui/category_menu.hpp"

namespace {

// run_menu wraps between the first and last entries and moves two rows at a time, so Up on row 4
// lands on EXIT at 16.
constexpr MenuItem CATEGORY_ITEMS[] = {
    {CATEGORY_COMMAND, "COMMAND MENU"}, {CATEGORY_FONTS, "FONTS MENU"}, {CATEGORY_PRINT, "PRINT MENU"},
    {CATEGORY_PAPER, "PAPER MENU"},     {CATEGORY_FORMS, "FORMS MENU"}, {CATEGORY_SAVE, "SAVE"},
    {CATEGORY_EXIT, "EXIT"},
};

}  // namespace

void draw_main_menu_panel(Console& console) { draw_panel(console, Panel{LEFT_PANEL, "MAIN MENU", CATEGORY_ITEMS}); }

// CATEGORY_RULES ignores Left, which is why MENU_BACK cannot come from here.
RowCode run_category_menu(Console& console, int16_t column, RowCode start_row) {
    return run_menu(console, Menu{CATEGORY_ITEMS, CATEGORY_RULES}, column, start_row);
}
