// Start-up, the category loop, the exit dialog and shutdown.
#pragma once

#include "core/main_state.hpp"
#include "macro/macro_store.hpp"
#include "printer/port.hpp"
#include "ui/console.hpp"

enum class RunEnd {
    FINISHED,      // EXIT confirmed, or "~" in a picker
    INPUT_CLOSED,  // no key can come any more
};

void draw_start_screen(Console& console);
void draw_exit_dialog(Console& console);
void restore_screen(Console& console);

// The whole interactive run on `console`; the screen is restored before it returns.
RunEnd run_eds_setup(Console& console, MainState& state, PrinterPort& port, MacroStore& macros);
