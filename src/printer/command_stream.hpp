// The 35-byte escape-sequence stream that programs the EDS bytes; also the exact content of a macro file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "eds/eds_image.hpp"

constexpr std::size_t COMMAND_STREAM_SIZE = 35;
using CommandStream = std::array<uint8_t, COMMAND_STREAM_SIZE>;

constexpr CommandStream COMMAND_STREAM_TEMPLATE{
    0x1B, 0x1A, 0x09,                    // open
    0x1B, 0x4D, 0x57, 0x01, 0x01, 0x00,  // address 1
    0x1B, 0x4D, 0x57, 0x01, 0x00, 0x00,  // address 0
    0x1B, 0x4D, 0x57, 0x01, 0x03, 0x00,  // address 3
    0x1B, 0x4D, 0x57, 0x01, 0x02, 0x00,  // address 2
    0x1B, 0x4D, 0x57, 0x01, 0x05, 0x00,  // address 5
    0x1B, 0x40,                          // close
};
