// Reading menu panels off the in-memory screen in tests: where the bar is, what an item row shows.
#pragma once

#include <string>
#include <vector>

#include "support/screen_text.hpp"
#include "ui/draw.hpp"

constexpr uint8_t WHITE_ON_BLACK = attribute_of(COLOUR_WHITE, COLOUR_BLACK);
constexpr uint8_t BLACK_ON_GREY = attribute_of(COLOUR_BLACK, COLOUR_LIGHT_GREY);
constexpr uint8_t RED_ON_GREY = attribute_of(COLOUR_RED, COLOUR_LIGHT_GREY);

// Window column 1 of a panel's body, and the screen row of window row r.
inline int body_column(PanelPosition at) {
    return at.left + 1;
}
inline int screen_row(PanelPosition at, int r) {
    return at.top - 2 + r;
}
inline Window body_of(PanelPosition at) {
    return Window{at.left + 1, at.top - 1, at.left + 19, at.top + 17};
}

// The window rows of the panel whose first label cell is white on black.
inline std::vector<int> bar_rows(const Screen& screen, PanelPosition at) {
    std::vector<int> rows;
    for (int r = 1; r <= 19; ++r) {
        if (attr_at(screen, body_column(at) + ITEM_COLUMN - 1, screen_row(at, r)) == WHITE_ON_BLACK)
            rows.push_back(r);
    }
    return rows;
}

// The 15 label cells of window row r.
inline std::string label_at(const Screen& screen, PanelPosition at, int r) {
    return text_at(screen, body_column(at) + ITEM_COLUMN - 1, screen_row(at, r), LABEL_WIDTH);
}

// True when all 15 label cells of window row r have the attribute.
inline bool label_attr_is(const Screen& screen, PanelPosition at, int r, uint8_t attr) {
    const int column = body_column(at) + ITEM_COLUMN - 1;
    return area_is(screen, column, screen_row(at, r), column + LABEL_WIDTH - 1, screen_row(at, r), attr);
}

// True when every cell of the area is a blank on the given background.
inline bool area_blank_on(const Screen& screen, ScreenArea area, uint8_t background) {
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int column = area.left; column <= area.right; ++column) {
            const Cell& cell = screen.at(column, row);
            if (cell.code != ' ' || background_of(cell.attr) != background) return false;
        }
    }
    return true;
}

// True when the cells of the area are the same on both screens.
inline bool area_unchanged(const Screen& before, const Screen& after, ScreenArea area) {
    for (int row = area.top; row <= area.bottom; ++row) {
        for (int column = area.left; column <= area.right; ++column) {
            if (!(before.at(column, row) == after.at(column, row))) return false;
        }
    }
    return true;
}

// A text padded with blanks to the label width, as the bar shows it.
inline std::string padded(const std::string& text) {
    return text + std::string(LABEL_WIDTH - text.size(), ' ');
}
