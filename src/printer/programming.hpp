// PROGRAM EDS: the preview, Enter, one status check, the stream, or the programming-error dialog.
#pragma once

#include <string_view>

#include "core/settings.hpp"
#include "eds/eds_image.hpp"
#include "printer/port.hpp"
#include "ui/console.hpp"

// Runs the whole interaction; returns MENU_BACK when the user is done (the dialog area cleared to blue
// and the middle panel selected), or KEY_INPUT_CLOSED when no key can come any more.
RowCode program_eds(Console& console, PrinterPort& port, const EdsImage& image);

// The red dialog; `reason` (why the attempt failed) goes on its empty rows 12 and 13, wrapped at blanks
// and cut to the box's inner width.
void draw_programming_error(Console& console, std::string_view reason = {});

// Where the reason goes inside the dialog body, and how much of it fits between the box sides.
constexpr int ERROR_REASON_COLUMN = 3;
constexpr int ERROR_REASON_ROW = 12;
constexpr int ERROR_REASON_ROWS = 2;
constexpr int ERROR_REASON_WIDTH = 29;
