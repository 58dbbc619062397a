// Packing the sixteen printer settings into the five EDS bytes; each bit field has one rule here.
#include "eds/encode.hpp"

#include <cstddef>

namespace {

// The first item of every value panel; a two-item setting is tested against it alone,
// so any other row code counts as the second item.
constexpr uint8_t FIRST_ITEM_ROW = 2;

// Which of the two menu items sets the bit: the sense differs from setting to setting.
enum class SetBy { FIRST_ITEM, SECOND_ITEM };

struct OneBitField {
    SettingSlot slot;
    uint8_t EdsImage::*byte;
    uint8_t mask;
    SetBy set_by;
};

constexpr OneBitField ONE_BIT_FIELDS[] = {
    {EMULATION, &EdsImage::eds1, 0x80, SetBy::SECOND_ITEM},     // IBM
    {RAM_USAGE, &EdsImage::eds1, 0x40, SetBy::SECOND_ITEM},     // DOWNLOAD
    {AUTO_LF, &EdsImage::eds1, 0x20, SetBy::FIRST_ITEM},        // ENABLED
    {OPTIONAL_ASF, &EdsImage::eds1, 0x10, SetBy::FIRST_ITEM},   // INSTALLED
    {GRAPHICS_DIR, &EdsImage::eds1, 0x08, SetBy::SECOND_ITEM},  // UNI-DIRECTIONAL
    {MULTI_PART, &EdsImage::eds0, 0x80, SetBy::FIRST_ITEM},     // ENABLED
    {PAPER_OUT, &EdsImage::eds0, 0x40, SetBy::SECOND_ITEM},     // DISABLED
    {TEAR_OFF, &EdsImage::eds0, 0x20, SetBy::FIRST_ITEM},       // ENABLED
    {PRINT_AREA, &EdsImage::eds0, 0x08, SetBy::SECOND_ITEM},    // TYPE B
    {CHARACTER_SET, &EdsImage::eds2, 0x80, SetBy::FIRST_ITEM},  // ITALICS /#1
};

bool is_first_item(const Settings& settings, SettingSlot slot) {
    return settings[slot] == FIRST_ITEM_ROW;
}

// The item's place in its menu, counted from `first_row`. The pickers store no row outside the menu,
// but should one come, it falls to the last item rather than to a number the field cannot hold.
unsigned position_in_menu(uint8_t row, uint8_t first_row, unsigned item_count) {
    for (unsigned i = 0; i + 1 < item_count; ++i) {
        if (row == first_row + 2 * i) return i;
    }
    return item_count - 1;
}

// Writes the low `width` bits of `value` into the byte from `top_bit` downwards, bit 0 first:
// the printer reads its table codes and font numbers with the bit order reversed.
uint8_t reversed_field(unsigned value, int width, int top_bit) {
    unsigned field = 0;
    for (int i = 0; i < width; ++i) {
        if ((value >> i) & 1U) field |= 1U << (top_bit - i);
    }
    return static_cast<uint8_t>(field);
}

uint8_t print_mode_and_page_length(const Settings& settings) {
    const unsigned mode = position_in_menu(settings[PRINT_MODE], FIRST_ITEM_ROW, 4);
    const unsigned length = position_in_menu(settings[PAGE_LENGTH], FIRST_ITEM_ROW, 4);
    return static_cast<uint8_t>(mode << 6 | length << 4);
}

// Standard emulation with the italics table takes an international set; every other combination
// takes a code page. The one not taken leaves no trace in the byte.
uint8_t character_table_code(const Settings& settings) {
    const bool international = is_first_item(settings, EMULATION) && is_first_item(settings, CHARACTER_SET);
    const SettingSlot source = international ? INTL_SET : CODE_PAGE;
    return reversed_field(position_in_menu(settings[source], FIRST_ITEM_ROW, 8), 3, 6);
}

constexpr unsigned FIRST_PAGE_FONTS = 7;   // rows 4 to 16; row 18 is "MORE FONTS"
constexpr unsigned SECOND_PAGE_FONTS = 9;  // rows 2 to 18
constexpr uint8_t FIRST_PAGE_FIRST_ROW = 4;

unsigned font_number(const Settings& settings) {
    if (settings[FONT_PAGE1] == MORE_FONTS_ROW) {
        return FIRST_PAGE_FONTS + position_in_menu(settings[FONT_PAGE2], FIRST_ITEM_ROW, SECOND_PAGE_FONTS);
    }
    return position_in_menu(settings[FONT_PAGE1], FIRST_PAGE_FIRST_ROW, FIRST_PAGE_FONTS);
}

}  // namespace

EdsImage encode_eds(const Settings& settings) {
    EdsImage image{};
    for (const OneBitField& field : ONE_BIT_FIELDS) {
        const bool first = is_first_item(settings, field.slot);
        if (first == (field.set_by == SetBy::FIRST_ITEM)) image.*field.byte |= field.mask;
    }
    image.eds3 |= print_mode_and_page_length(settings);
    image.eds2 |= character_table_code(settings);
    image.eds5 |= reversed_field(font_number(settings), 4, 7);
    return image;
}
