// The MAIN MENU panel and the category menu that runs on it.
#pragma once

#include "ui/menu_loop.hpp"

constexpr RowCode CATEGORY_COMMAND = 4;
constexpr RowCode CATEGORY_FONTS = 6;
constexpr RowCode CATEGORY_PRINT = 8;
constexpr RowCode CATEGORY_PAPER = 10;
constexpr RowCode CATEGORY_FORMS = 12;
constexpr RowCode CATEGORY_SAVE = 14;
constexpr RowCode CATEGORY_EXIT = 16;

void draw_main_menu_panel(Console& console);
// Returns the chosen category row (4-16), or KEY_INPUT_CLOSED; never MENU_BACK.
RowCode run_category_menu(Console& console, int16_t column, RowCode start_row);
