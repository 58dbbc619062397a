// The 35-byte escape-sequence stream that programs the EDS bytes; also the exact content of a macro file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "eds/eds_image.hpp"
#include "printer/port.hpp"

constexpr std::size_t COMMAND_STREAM_SIZE = 35;
using CommandStream = std::array<uint8_t, COMMAND_STREAM_SIZE>;

constexpr std::array<uint8_t, 3> EDS_OPEN_SEQUENCE{0x1B, 0x1A, 0x09};
constexpr std::array<uint8_t, 4> EEPROM_WRITE_PREFIX{0x1B, 0x4D, 0x57, 0x01};
constexpr std::array<uint8_t, 2> EDS_CLOSE_SEQUENCE{0x1B, 0x40};

// EEPROM addresses in the field order of EdsImage, which is also the order they are written in.
constexpr std::array<uint8_t, 5> EDS_WRITE_ORDER{1, 0, 3, 2, 5};
// Where eds1, eds0, eds3, eds2 and eds5 stand in the stream.
constexpr std::array<std::size_t, 5> EDS_VALUE_OFFSETS{8, 14, 20, 26, 32};

constexpr CommandStream COMMAND_STREAM_TEMPLATE{
    0x1B, 0x1A, 0x09,                    // open
    0x1B, 0x4D, 0x57, 0x01, 0x01, 0x00,  // address 1
    0x1B, 0x4D, 0x57, 0x01, 0x00, 0x00,  // address 0
    0x1B, 0x4D, 0x57, 0x01, 0x03, 0x00,  // address 3
    0x1B, 0x4D, 0x57, 0x01, 0x02, 0x00,  // address 2
    0x1B, 0x4D, 0x57, 0x01, 0x05, 0x00,  // address 5
    0x1B, 0x40,                          // close
};

// The five values of an image in write order (eds1, eds0, eds3, eds2, eds5).
constexpr std::array<uint8_t, 5> eds_values(const EdsImage& image) {
    return {image.eds1, image.eds0, image.eds3, image.eds2, image.eds5};
}

// The stream as it goes to the printer for `image`: the constant sequences around its five values.
constexpr CommandStream command_stream_for(const EdsImage& image) {
    CommandStream stream{};
    std::size_t at = 0;
    for (uint8_t byte : EDS_OPEN_SEQUENCE) stream[at++] = byte;
    const std::array<uint8_t, 5> values = eds_values(image);
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (uint8_t byte : EEPROM_WRITE_PREFIX) stream[at++] = byte;
        stream[at++] = EDS_WRITE_ORDER[i];
        stream[at++] = values[i];
    }
    for (uint8_t byte : EDS_CLOSE_SEQUENCE) stream[at++] = byte;
    return stream;
}

static_assert(command_stream_for(EdsImage{}) == COMMAND_STREAM_TEMPLATE,
              "the template must be the stream of the all-zero image");
static_assert(EDS_OPEN_SEQUENCE.size() + EDS_WRITE_ORDER.size() * (EEPROM_WRITE_PREFIX.size() + 2) +
                      EDS_CLOSE_SEQUENCE.size() ==
                  COMMAND_STREAM_SIZE,
              "the sequences must add up to the stream");

// Stores the image's five values at EDS_VALUE_OFFSETS; the other 30 bytes stay as they are.
void fill_command_stream(CommandStream& stream, const EdsImage& image);
// The five values at EDS_VALUE_OFFSETS; the other bytes are not looked at.
EdsImage image_from_command_stream(const CommandStream& stream);

// One transmission to the printer: how many bytes it took, and why it stopped taking them.
// Once a byte is refused nothing more is sent, so a retry always starts the stream afresh.
class Transmission {
  public:
    explicit Transmission(PrinterPort& port) : port_(port) {}

    // Sends one byte unless an earlier one failed; false once the transmission has stopped.
    bool send(uint8_t byte);

    bool stopped() const { return stopped_; }
    std::size_t bytes_taken() const { return bytes_taken_; }
    // The port's reason for the byte it did not take; empty while nothing failed.
    const std::string& failure() const { return failure_; }

  private:
    PrinterPort& port_;
    std::size_t bytes_taken_ = 0;
    bool stopped_ = false;
    std::string failure_;
};

// Each returns false when the transmission has stopped (now or before).
bool send_open_sequence(Transmission& transmission);
bool send_eeprom_write(Transmission& transmission, uint8_t address, uint8_t value);
bool send_close_sequence(Transmission& transmission);
// The 35 bytes in stream order: the constant sequences with the image's values, whatever a macro held.
bool send_eds_image(Transmission& transmission, const EdsImage& image);
