// The paths through which the sixteen printer settings are edited.
#pragma once

#include "core/main_state.hpp"
#include "ui/console.hpp"

// Category rows 4, 8, 10 and 12: a group menu whose items open value pickers.
RowCode run_group_path(Console& console, MainState& state, RowCode category_row);
// Category row 6: the first font page, and from "MORE FONTS" the second.
RowCode run_font_path(Console& console, MainState& state);
