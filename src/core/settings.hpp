// The user's choices: one row code per printer setting, plus the two macro slots of the save menu.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A menu item is identified by its even window row inside its panel; settings store that row.
using RowCode = int16_t;

// Returned by a menu, a picker or a category path when the user went back to the previous menu.
constexpr RowCode MENU_BACK = 50;

enum SettingSlot : std::size_t {
    EMULATION,
    RAM_USAGE,
    GRAPHICS_DIR,
    CHARACTER_SET,
    OPTIONAL_ASF,
    PAPER_OUT,
    PRINT_AREA,
    AUTO_LF,
    MULTI_PART,
    TEAR_OFF,
    CODE_PAGE,
    INTL_SET,
    PAGE_LENGTH,
    PRINT_MODE,
    FONT_PAGE1,
    FONT_PAGE2,
    MACRO_TO_PROGRAM,
    MACRO_TO_LOAD,
    SETTING_SLOT_COUNT
};

using Settings = std::array<uint8_t, SETTING_SLOT_COUNT>;

constexpr Settings DEFAULT_SETTINGS{2, 2, 2, 4, 4, 2, 2, 4, 4, 4, 2, 2, 2, 2, 4, 2, 2, 2};

// First font page row that stands for "the font chosen on the second page".
constexpr uint8_t MORE_FONTS_ROW = 18;
