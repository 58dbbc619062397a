// The printer as this program sees it: a status byte in the PC BIOS sense and bytes sent one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// BIOS printer status bits.
constexpr uint8_t STATUS_NOT_BUSY = 0x80;
constexpr uint8_t STATUS_ACKNOWLEDGE = 0x40;
constexpr uint8_t STATUS_OUT_OF_PAPER = 0x20;
constexpr uint8_t STATUS_SELECTED = 0x10;
constexpr uint8_t STATUS_IO_ERROR = 0x08;
constexpr uint8_t STATUS_TIME_OUT = 0x01;

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual uint8_t read_printer_status() = 0;
    virtual uint8_t print_byte(uint8_t byte) = 0;
};

constexpr const char* DEFAULT_PRINTER_TARGET = "/dev/lp0";

std::unique_ptr<PrinterPort> make_printer_port(const std::string& target);
