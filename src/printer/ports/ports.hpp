// The kinds of printer target on Linux, their status mappings and their factories.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printer/port.hpp"

// What a device path turned out to be once it was opened.
enum class DeviceKind {
    PARALLEL_LP,   // the parallel printer driver, character major 6
    USB_LP,        // the USB printer class driver, character major 180
    OTHER_DEVICE,  // any other character device (a serial port, say), or a FIFO
    UNSUPPORTED,   // a regular file, a directory, a socket, a block device
};

constexpr unsigned PARALLEL_LP_MAJOR = 6;
constexpr unsigned USB_LP_MAJOR = 180;

DeviceKind device_kind_of(mode_t mode, unsigned device_major);

// The parallel port status register as the lp driver gives it, in the BIOS sense: nAck and nFault are
// active low, BUSY comes already inverted, so an idle printer's 0xDF reads 0x90.
constexpr uint8_t bios_status_from_lp(int raw) {
    return static_cast<uint8_t>((raw ^ 0x48) & 0xF8);
}

// The USB printer class port status (paper empty 0x20, selected 0x10, not error 0x08) in the BIOS sense.
// It has no busy or acknowledge line: a selected printer with paper and without error is not busy.
constexpr uint8_t bios_status_from_usb_lp(int raw) {
    constexpr int PAPER_EMPTY = 0x20, SELECTED = 0x10, NOT_ERROR = 0x08;
    uint8_t status = static_cast<uint8_t>(raw & (PAPER_EMPTY | SELECTED));
    if ((raw & NOT_ERROR) == 0) status |= STATUS_IO_ERROR;
    if ((raw & SELECTED) != 0 && (raw & NOT_ERROR) != 0 && (raw & PAPER_EMPTY) == 0)
        status |= STATUS_NOT_BUSY;
    return status;
}

// socket://HOST[:PORT], without its "socket://"; an IPv6 address goes in brackets when a port follows.
struct SocketTarget {
    std::string host;
    std::string port;
};
constexpr const char* DEFAULT_SOCKET_PORT = "9100";
// The target, or nothing when it is malformed (`error` then says why).
std::optional<SocketTarget> parse_socket_target(std::string_view text, std::string& error);

std::unique_ptr<PrinterPort> make_device_port(const std::string& path, const PortTimeouts& timeouts);
std::unique_ptr<PrinterPort> make_socket_port(const SocketTarget& target, const PortTimeouts& timeouts);
std::unique_ptr<PrinterPort> make_file_port(const std::string& path);
// A target that cannot be used: every attempt fails with `reason`.
std::unique_ptr<PrinterPort> make_unusable_port(std::string reason);
