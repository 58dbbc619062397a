// Placeholder until the group menus exist: a category goes straight back to the category menu.
#include "core/edit_paths.hpp"

RowCode run_group_path(Console&, MainState&, RowCode) { return MENU_BACK; }
RowCode run_font_path(Console&, MainState&) { return MENU_BACK; }
