// SAVE: program the printer, store the image as a macro file, or load one back.
#pragma once

#include "core/main_state.hpp"
#include "macro/macro_store.hpp"
#include "printer/port.hpp"
#include "ui/console.hpp"

RowCode save_menu_flow(Console& console, MainState& state, PrinterPort& port, MacroStore& macros);
