// One programming attempt without any drawing: open, status check, the 35 bytes, drain, close.
// The PROGRAM EDS dialog and a headless run share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "eds/eds_image.hpp"
#include "printer/port.hpp"

// Only a printer that is not busy and not acknowledging is sent the stream; other bits do not count.
constexpr bool status_accepted(uint8_t status) {
    return (status & (STATUS_NOT_BUSY | STATUS_ACKNOWLEDGE)) == STATUS_NOT_BUSY;
}

enum class ProgramResult {
    SENT,       // all 35 bytes taken and drained
    NOT_READY,  // target not reached, or its status refused: nothing sent
    STOPPED,    // the printer stopped taking bytes, or they did not drain in time
};

struct ProgramOutcome {
    ProgramResult result = ProgramResult::NOT_READY;
    uint8_t status = 0;           // the status read, 0 when none could be
    std::size_t bytes_taken = 0;  // of the 35
    std::string reason;           // empty when sent
    bool sent() const { return result == ProgramResult::SENT; }
};

ProgramOutcome program_printer(PrinterPort& port, const EdsImage& image);
