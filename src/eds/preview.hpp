// The EDS preview: any five bytes decoded back into words.
#pragma once

#include "eds/eds_image.hpp"
#include "ui/console.hpp"

// The dialog with its title, fifteen labels and prompt; leaves its body active, black on light grey.
void draw_eds_preview(Console& console);
// The fifteen values of `image`, right after draw_eds_preview.
void show_eds_values(Console& console, const EdsImage& image);

void decode_eds1(Console& console, uint8_t eds1);
void decode_eds0(Console& console, uint8_t eds0);
void decode_eds3(Console& console, uint8_t eds3);
void decode_char_table(Console& console, uint8_t eds1, uint8_t eds2);
void decode_font(Console& console, uint8_t eds5);
