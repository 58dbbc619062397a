// The printer as this program sees it: a status byte in the PC BIOS sense and bytes sent one by one,
// within one attempt that opens the target and closes it again.
#pragma once

#include <chrono>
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

// How long a real port waits; tests shorten them.
struct PortTimeouts {
    // A printer that takes no byte for this long has stopped (the BIOS printer time-out).
    std::chrono::milliseconds byte{10'000};
    // The whole stream, counted from its first byte, including draining what the system still holds.
    std::chrono::milliseconds stream{30'000};
    // Reaching a network print server.
    std::chrono::milliseconds connect{5'000};
};

// Opening, finishing or closing: fine, or why not ("/dev/lp0: No such file or directory").
struct PortResult {
    bool ok = false;
    std::string reason;
};

struct PortStatus {
    uint8_t status = 0;
    // Why no status could be read; empty when the printer answered.
    std::string reason;
};

struct ByteResult {
    bool taken = false;
    // Why the byte was not taken ("timed out", "Broken pipe").
    std::string reason;
};

// What a real port watches while it waits, so that no printer can hold a run that is to end.
struct StopWatch {
    int signalled = -1;  // readable once a stop signal came (Ctrl+C, SIGTERM, a hang-up); -1 for none
    int terminal = -1;   // the terminal: it hangs up here even when SIGHUP is ignored; -1 for none
};

// One attempt is open_port, read_printer_status, print_byte per byte, finish_sending, close_port.
// Every open_port is followed by close_port, whatever happened in between; nothing stays open after it.
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    virtual PortResult open_port() = 0;
    virtual PortStatus read_printer_status() = 0;
    // Waits at most the byte time-out, and never past the stream time-out.
    virtual ByteResult print_byte(uint8_t byte) = 0;
    // Every byte handed over: waits, within the stream time-out, until they have left this machine.
    virtual PortResult finish_sending() = 0;
    virtual void close_port() = 0;

    // From now on every wait of a real port gives up at once when the run is to end, so a printer that
    // takes nothing cannot hold the program.
    void watch_for_stop(const StopWatch& watch) { stop_ = watch; }

  protected:
    const StopWatch& stop_watch() const { return stop_; }

  private:
    StopWatch stop_;
};

constexpr const char* DEFAULT_PRINTER_TARGET = "/dev/lp0";

// TARGET is a device path (/dev/lp0, /dev/usb/lp0, /dev/ttyS0), socket://HOST[:PORT] or file:PATH.
// A target that cannot be used gives a port whose every attempt fails with the reason.
std::unique_ptr<PrinterPort> make_printer_port(const std::string& target);
std::unique_ptr<PrinterPort> make_printer_port(const std::string& target, const PortTimeouts& timeouts);
