// How test failures show an EdsImage: its five bytes in hex, in EEPROM write order.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

#include "eds/eds_image.hpp"

inline std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// So that a failing comparison names every byte.
inline void PrintTo(const EdsImage& image, std::ostream* out) {
    *out << "{eds1 " << hex_byte(image.eds1) << ", eds0 " << hex_byte(image.eds0) << ", eds3 "
         << hex_byte(image.eds3) << ", eds2 " << hex_byte(image.eds2) << ", eds5 " << hex_byte(image.eds5)
         << "}";
}
