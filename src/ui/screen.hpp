// The 80x25 text screen as cells in memory: what the program has drawn, and all that a display shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;

// One character cell: a code page 437 glyph and a PC text attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    uint8_t code = ' ';
    uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

constexpr uint8_t attribute_of(uint8_t foreground, uint8_t background) {
    return static_cast<uint8_t>((foreground & 0x8F) | ((background & 0x07) << 4));
}
constexpr uint8_t foreground_of(uint8_t attr) { return attr & 0x0F; }
constexpr uint8_t background_of(uint8_t attr) { return (attr >> 4) & 0x07; }

struct Screen {
    std::array<Cell, static_cast<std::size_t>(SCREEN_COLUMNS) * SCREEN_ROWS> cells{};

    // 1-based (column, row), as everywhere on this screen.
    Cell& at(int column, int row) { return cells[index(column, row)]; }
    const Cell& at(int column, int row) const { return cells[index(column, row)]; }
    static std::size_t index(int column, int row) {
        return static_cast<std::size_t>(row - 1) * SCREEN_COLUMNS + static_cast<std::size_t>(column - 1);
    }
    friend bool operator==(const Screen&, const Screen&) = default;
};
