// Drawing the EDS preview on an in-memory console and reading its values back, for the codec tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>

#include "eds/eds_image.hpp"
#include "eds/preview.hpp"
#include "support/eds_print.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"

// The dialog body starts at screen (32, 4): body (x, y) is screen (31 + x, 3 + y).
constexpr int PREVIEW_X0 = 31;
constexpr int PREVIEW_Y0 = 3;
// Values start at body column 25; the box side is at body column 40.
constexpr int PREVIEW_VALUE_SCREEN_COLUMN = PREVIEW_X0 + 25;
constexpr int PREVIEW_VALUE_WIDTH = 40 - 25;

inline int preview_line_screen_row(std::size_t line) {
    return PREVIEW_Y0 + 3 + static_cast<int>(line);
}

inline Screen draw_preview_screen(const EdsImage& image) {
    ScriptedDevice device;
    Console console(device);
    draw_eds_preview(console);
    show_eds_values(console, image);
    return console.screen();
}

// The value text of one preview line as the screen shows it, trailing blanks cut.
inline std::string preview_value_at(const Screen& screen, std::size_t line) {
    std::string text =
        text_at(screen, PREVIEW_VALUE_SCREEN_COLUMN, preview_line_screen_row(line), PREVIEW_VALUE_WIDTH);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline std::array<std::string, PREVIEW_LINE_COUNT> preview_values_on(const Screen& screen) {
    std::array<std::string, PREVIEW_LINE_COUNT> values;
    for (std::size_t line = 0; line < PREVIEW_LINE_COUNT; ++line)
        values[line] = preview_value_at(screen, line);
    return values;
}
