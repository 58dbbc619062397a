// Moving an image into and out of a stream buffer, and sending the stream byte by byte.
#include "printer/command_stream.hpp"

// The stream should already hold the constant sequences, as COMMAND_STREAM_TEMPLATE does. eds1
// goes to offset 8, eds0 to 14 and eds5 to 32.
void fill_command_stream(CommandStream& stream, const EdsImage& image) {
    const std::array<uint8_t, 5> values = eds_values(image);
    for (std::size_t i = 0; i < values.size(); ++i) stream[EDS_VALUE_OFFSETS[i]] = values[i];
}

// The braces fill EdsImage by position, so its field order must stay that of EDS_VALUE_OFFSETS.
EdsImage image_from_command_stream(const CommandStream& stream) {
    return EdsImage{stream[EDS_VALUE_OFFSETS[0]], stream[EDS_VALUE_OFFSETS[1]], stream[EDS_VALUE_OFFSETS[2]],
                    stream[EDS_VALUE_OFFSETS[3]], stream[EDS_VALUE_OFFSETS[4]]};
}

bool Transmission::send(uint8_t byte) {
    if (stopped_) return false;
    ByteResult result = port_.print_byte(byte);
    if (!result.taken) {
        stopped_ = true;
        // The fallback text keeps failure() from being empty after a refusal without a reason.
        failure_ = result.reason.empty() ? "not taken" : std::move(result.reason);
        return false;
    }
    // The refused byte is not counted: if the third is refused, this stays at 2.
    ++bytes_taken_;
    return true;
}

namespace {

template <std::size_t N>
bool send_all(Transmission& transmission, const std::array<uint8_t, N>& bytes) {
    for (uint8_t byte : bytes) {
        if (!transmission.send(byte)) return false;
    }
    return true;
}

}  // namespace

bool send_open_sequence(Transmission& transmission) {
    return send_all(transmission, EDS_OPEN_SEQUENCE);
}

bool send_eeprom_write(Transmission& transmission, uint8_t address, uint8_t value) {
    // && keeps the order and stops at the first refusal; a full write is 4 + 1 + 1 = 6 bytes.
    return send_all(transmission, EEPROM_WRITE_PREFIX) && transmission.send(address) &&
           transmission.send(value);
}

bool send_close_sequence(Transmission& transmission) {
    return send_all(transmission, EDS_CLOSE_SEQUENCE);
}

bool send_eds_image(Transmission& transmission, const EdsImage& image) {
    if (!send_open_sequence(transmission)) return false;
    const std::array<uint8_t, 5> values = eds_values(image);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Address and value share the index: i = 1 writes eds0 to address 0.
        if (!send_eeprom_write(transmission, EDS_WRITE_ORDER[i], values[i])) return false;
    }
    return send_close_sequence(transmission);
}
