// The five EDS bytes, in the order the printer's EEPROM is written: addresses 1, 0, 3, 2, 5.
#pragma once

#include <cstdint>

struct EdsImage {
    uint8_t eds1 = 0;
    uint8_t eds0 = 0;
    uint8_t eds3 = 0;
    uint8_t eds2 = 0;
    uint8_t eds5 = 0;
    friend bool operator==(const EdsImage&, const EdsImage&) = default;
};
