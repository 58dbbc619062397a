// Drawing primitives; each leaves exactly the console state that its callers rely on.
#include "ui/draw.hpp"

namespace {

// The glyph passes through write_text as a single character; the line glyphs are above the control
// codes, so put_byte stores them as cells.
void put_glyph(Console& console, int x, int y, uint8_t glyph) {
    console.move_cursor(x, y);
    console.write_text("%c", glyph);
}

}  // namespace

// The sides stand on columns 2 and width - 1, leaving a blank column outside each. In a panel 19
// wide that puts them on 2 and 18, with 15 columns between, which is LABEL_WIDTH. It also keeps
// the bottom-right cell unwritten, which would scroll the window.
void draw_box(Console& console) {
    const int width = console.window().width();
    const int height = console.window().height();
    put_glyph(console, 2, 1, GLYPH_TOP_LEFT);
    put_glyph(console, width - 1, 1, GLYPH_TOP_RIGHT);
    put_glyph(console, 2, height, GLYPH_BOTTOM_LEFT);
    put_glyph(console, width - 1, height, GLYPH_BOTTOM_RIGHT);
    for (int x = 3; x <= width - 2; ++x) {
        put_glyph(console, x, 1, GLYPH_HORIZONTAL);
        put_glyph(console, x, height, GLYPH_HORIZONTAL);
    }
    for (int y = 2; y <= height - 1; ++y) {
        put_glyph(console, 2, y, GLYPH_VERTICAL);
        put_glyph(console, width - 1, y, GLYPH_VERTICAL);
    }
}

void draw_screen_frame(Console& console) {
    console.set_text_colour(COLOUR_WHITE);
    draw_box(console);
}

// The black shadow goes first and the grey panel covers most of it, shifted one right and one up.
// For LEFT_PANEL the shadow spans columns 9-27 and rows 5-23, the panel 10-28 and 4-22, so column
// 9 and row 23 stay visible.
void draw_panel_box(Console& console, int16_t left, int16_t top) {
    console.set_window(left, top, left + 18, top + 18);
    console.set_background(COLOUR_BLACK);
    console.clear_window();
    console.set_window(left + 1, top - 1, left + 19, top + 17);
    console.set_background(COLOUR_LIGHT_GREY);
    console.clear_window();
    console.set_text_colour(COLOUR_BLACK);
    draw_box(console);
    // Separators take the odd rows, leaving the even rows 2 to 18 for items.
    for (int y = 3; y <= 17; y += 2) {
        for (int x = 3; x <= 17; ++x) put_glyph(console, x, y, GLYPH_HORIZONTAL);
    }
}

// Uses the same window as the grey part of draw_panel_box but clears nothing, so the panel's
// contents survive. The text colour is left as it was.
void select_panel(Console& console, int16_t left, int16_t top) {
    console.set_window(left + 1, top - 1, left + 19, top + 17);
    console.set_background(COLOUR_LIGHT_GREY);
}

void draw_item_highlighted(Console& console, int16_t column, int16_t row, const char* label) {
    console.set_background(COLOUR_BLACK);
    console.set_text_colour(COLOUR_WHITE);
    console.move_cursor(column, row);
    console.write_text("%s", label);
}

void draw_item_normal(Console& console, int16_t column, int16_t row, const char* label) {
    console.set_background(COLOUR_LIGHT_GREY);
    console.set_text_colour(COLOUR_BLACK);
    console.move_cursor(column, row);
    console.write_text("%s", label);
}

// The shadow lies one column left and one row down, and must be drawn before the box. The dialog
// window stays active, so later positions count from its corner.
void draw_dialog_box(Console& console, int16_t left, int16_t top, int16_t right, int16_t bottom, int colour) {
    console.set_window(left - 1, top + 1, right - 1, bottom + 1);
    console.set_background(COLOUR_BLACK);
    console.clear_window();
    console.set_window(left, top, right, bottom);
    console.set_background(colour);
    console.clear_window();
    draw_box(console);
}

// The cleared area stays the active window with this background; a caller going on in a panel must
// select it again.
void clear_screen_area(Console& console, int16_t left, int16_t top, int16_t right, int16_t bottom, int colour) {
    console.set_window(left, top, right, bottom);
    console.set_background(colour);
    console.clear_window();
}

void write_at(Console& console, int x, int y, int colour, const char* text) {
    console.set_text_colour(colour);
    console.move_cursor(x, y);
    // Passing the text as an argument keeps a percent sign in it from being read as a format.
    console.write_text("%s", text);
}
