// Reading the in-memory screen in tests.
#pragma once

#include <cstdio>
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

// Whether two cells look the same: a blank's foreground colour does not show.
inline bool looks_same(const Cell& a, const Cell& b) {
    if (a.code != b.code || background_of(a.attr) != background_of(b.attr)) return false;
    return a.code == ' ' || a.attr == b.attr;
}

// Empty when the screens look the same; otherwise the first cell that differs.
inline std::string look_difference(const Screen& a, const Screen& b) {
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const Cell& x = a.at(column, row);
            const Cell& y = b.at(column, row);
            if (!looks_same(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "cell (%d,%d): code %02X attr %02X vs code %02X attr %02X",
                              column, row, x.code, x.attr, y.code, y.attr);
                return text;
            }
        }
    }
    return {};
}

// True when every cell of the rectangle is a blank on `background`.
inline bool area_blank(const Screen& screen, int left, int top, int right, int bottom, int background) {
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const Cell& cell = screen.at(column, row);
            if (cell.code != ' ' || background_of(cell.attr) != background) return false;
        }
    }
    return true;
}
