// The EDS preview: any five bytes decoded back into words, as a dialog and as plain text lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "eds/eds_image.hpp"
#include "ui/console.hpp"

constexpr std::size_t PREVIEW_LINE_COUNT = 15;

// One line of the preview: its label (21 characters, trailing blank included) and the decoded value.
struct PreviewLine {
    const char* label;
    const char* value;
};

// The fifteen lines in dialog order; every value is a text whatever the bytes hold.
std::array<PreviewLine, PREVIEW_LINE_COUNT> preview_lines(const EdsImage& image);

// The dialog with its title, fifteen labels and prompt; leaves its body active, black on light grey.
void draw_eds_preview(Console& console);
// The fifteen values of `image`, right after draw_eds_preview.
void show_eds_values(Console& console, const EdsImage& image);

// Each prints the values of its own rows at column 25 of the preview body.
void decode_eds1(Console& console, uint8_t eds1);
void decode_eds0(Console& console, uint8_t eds0);
void decode_eds3(Console& console, uint8_t eds3);
void decode_char_table(Console& console, uint8_t eds1, uint8_t eds2);
void decode_font(Console& console, uint8_t eds5);
