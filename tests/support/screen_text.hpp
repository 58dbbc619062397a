// Reading the in-memory screen in tests.
#pragma once

#include <string>

#include "ui/screen.hpp"

// The characters of `length` cells from screen (column, row) on.
inline std::string text_at(const Screen& screen, int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length && column + i <= SCREEN_COLUMNS; ++i) {
        text.push_back(static_cast<char>(screen.at(column + i, row).code));
    }
    return text;
}

inline uint8_t attr_at(const Screen& screen, int column, int row) { return screen.at(column, row).attr; }

// True when every cell of the rectangle has the attribute (and, unless code < 0, the code).
inline bool area_is(const Screen& screen, int left, int top, int right, int bottom, uint8_t attr, int code = -1) {
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const Cell& cell = screen.at(column, row);
            if (cell.attr != attr || (code >= 0 && cell.code != code)) return false;
        }
    }
    return true;
}

// The whole screen as 25 lines of CP437 bytes, for failure messages.
inline std::string dump(const Screen& screen) {
    std::string out;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        out += text_at(screen, 1, row, SCREEN_COLUMNS);
        out += '\n';
    }
    return out;
}
