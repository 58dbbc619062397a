// The fixed screen geometry and the drawing primitives every screen is made of.
#pragma once

#include <cstdint>

#include "ui/console.hpp"

// Where item texts and highlight labels start inside a panel.
constexpr int16_t ITEM_COLUMN = 3;
// Item texts are padded to this width so the bar spans the panel between its box sides.
constexpr int LABEL_WIDTH = 15;

// Code page 437 line glyphs.
constexpr uint8_t GLYPH_TOP_LEFT = 0xDA;
constexpr uint8_t GLYPH_TOP_RIGHT = 0xBF;
constexpr uint8_t GLYPH_BOTTOM_LEFT = 0xC0;
constexpr uint8_t GLYPH_BOTTOM_RIGHT = 0xD9;
constexpr uint8_t GLYPH_HORIZONTAL = 0xC4;
constexpr uint8_t GLYPH_VERTICAL = 0xB3;
constexpr uint8_t GLYPH_DOUBLE_HORIZONTAL = 0xCD;

struct PanelPosition {
    int16_t left;
    int16_t top;
};
constexpr PanelPosition LEFT_PANEL{9, 5};
constexpr PanelPosition MIDDLE_PANEL{31, 5};
constexpr PanelPosition RIGHT_PANEL{53, 5};

struct ScreenArea {
    int16_t left, top, right, bottom;
};
// Columns cleared to blue when what stood there leaves the screen.
constexpr ScreenArea MIDDLE_COLUMN{31, 4, 50, 23};
constexpr ScreenArea RIGHT_COLUMN{53, 4, 72, 23};
constexpr ScreenArea DIALOG_AREA{31, 4, 72, 23};

void draw_box(Console& console);
void draw_screen_frame(Console& console);
void draw_panel_box(Console& console, int16_t left, int16_t top);
void select_panel(Console& console, int16_t left, int16_t top);
void draw_item_highlighted(Console& console, int16_t column, int16_t row, const char* label);
void draw_item_normal(Console& console, int16_t column, int16_t row, const char* label);
void draw_dialog_box(Console& console, int16_t left, int16_t top, int16_t right, int16_t bottom, int colour);
void clear_screen_area(Console& console, int16_t left, int16_t top, int16_t right, int16_t bottom, int colour);

inline void draw_panel_box(Console& console, PanelPosition at) { draw_panel_box(console, at.left, at.top); }
inline void select_panel(Console& console, PanelPosition at) { select_panel(console, at.left, at.top); }
inline void clear_screen_area(Console& console, ScreenArea area, int colour) {
    clear_screen_area(console, area.left, area.top, area.right, area.bottom, colour);
}

// Writes a text at (x, y) of the active window in the given colour; the background is kept.
void write_at(Console& console, int x, int y, int colour, const char* text);
