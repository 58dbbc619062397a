// PROGRAM EDS: the preview, Enter, one status check, the stream, or the programming-error dialog.
#pragma once

#include "core/settings.hpp"
#include "eds/eds_image.hpp"
#include "printer/port.hpp"
#include "ui/console.hpp"

// Runs the whole interaction; returns MENU_BACK when the user is done (the dialog area cleared to blue
// and the middle panel selected), or KEY_INPUT_CLOSED when no key can come any more.
RowCode program_eds(Console& console, PrinterPort& port, const EdsImage& image);
void draw_programming_error(Console& console);
