// Console services over the in-memory screen; the only code that changes cells.
#include "ui/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

// Takes 1-based, inclusive screen coordinates. A window that is inverted or leaves the screen is
// refused whole, and the old window and cursor stay in force.
void Console::set_window(int left, int top, int right, int bottom) {
    if (left < 1 || left > right || right > SCREEN_COLUMNS || top < 1 || top > bottom || bottom > SCREEN_ROWS) {
        return;
    }
    window_ = Window{left, top, right, bottom};
    cursor_column_ = left;
    cursor_row_ = top;
}

// Bits 4-6 hold the background and are kept; the rest comes from the colour. From 0x17, white (15)
// gives 0x1F.
void Console::set_text_colour(int colour) { attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F)); }

void Console::set_background(int colour) {
    attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

// Blanks take the current attribute, so a caller sets the background before clearing.
void Console::clear_window() {
    for (int row = window_.top; row <= window_.bottom; ++row) {
        for (int column = window_.left; column <= window_.right; ++column) {
            screen_.at(column, row) = Cell{' ', attr_};
        }
    }
    cursor_column_ = window_.left;
    cursor_row_ = window_.top;
}

// Position (1, 1) is the window's corner. A position outside the window is ignored, so text
// written next goes where the cursor already was.
void Console::move_cursor(int x, int y) {
    if (x < 1 || y < 1 || x > window_.width() || y > window_.height()) return;
    cursor_column_ = window_.left + x - 1;
    cursor_row_ = window_.top + y - 1;
}

void Console::write_text(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args; the copy is there for a second pass over long text.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // vsnprintf reports the full length even when it truncates: 255 characters fit with the
    // terminator, 256 need the heap buffer.
    if (static_cast<size_t>(length) < sizeof small) {
        va_end(again);
        for (int i = 0; i < length; ++i) put_byte(static_cast<uint8_t>(small[i]));
        return;
    }
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    for (int i = 0; i < length; ++i) put_byte(static_cast<uint8_t>(large[static_cast<size_t>(i)]));
}

void Console::put_byte(uint8_t byte) {
    switch (byte) {
        case 7:
            device_.ring_bell();
            return;
        case 8:
            // Backspace moves without erasing and stops at the left edge.
            if (cursor_column_ > window_.left) --cursor_column_;
            return;
        case 10:
            // A line feed keeps the column; it takes a 13 to return to the left edge.
            ++cursor_row_;
            break;
        case 13:
            cursor_column_ = window_.left;
            return;
        default:
            screen_.at(cursor_column_, cursor_row_) = Cell{byte, attr_};
            ++cursor_column_;
            break;
    }
    // The wrap happens right after the last column is filled, so writing the bottom-right cell
    // scrolls the window at once.
    if (cursor_column_ > window_.right) {
        cursor_column_ = window_.left;
        ++cursor_row_;
    }
    if (cursor_row_ > window_.bottom) {
        cursor_row_ = window_.bottom;
        // Rows are copied from the top down, so each is read before it is overwritten; the top row
        // is lost.
        for (int row = window_.top; row < window_.bottom; ++row) {
            for (int column = window_.left; column <= window_.right; ++column) {
                screen_.at(column, row) = screen_.at(column, row + 1);
            }
        }
        for (int column = window_.left; column <= window_.right; ++column) {
            screen_.at(column, window_.bottom) = Cell{' ', attr_};
        }
    }
}

int Console::read_key() {
    // The device gets the cells and cursor here, so drawing needs no separate refresh call before
    // a key is awaited.
    return device_.wait_key(screen_, CursorState{cursor_column_, cursor_row_, cursor_shape_});
}

void Console::set_cursor_shape(int shape) { cursor_shape_ = shape; }

void Console::beep() { device_.ring_bell(); }
