// Placeholder until the save menu exists: SAVE goes straight back to the category menu.
#include "macro/save_flow.hpp"

RowCode save_menu_flow(Console&, MainState&, PrinterPort&, MacroStore&) { return MENU_BACK; }
