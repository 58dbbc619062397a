// The attempt's order of operations and the texts that say why it failed.
#include "printer/printer_attempt.hpp"

#include <cstdio>

#include "printer/command_stream.hpp"

namespace {

// Closes the port however the attempt ends.
class AttemptGuard {
  public:
    explicit AttemptGuard(PrinterPort& port) : port_(port) {}
    // Runs after every return of program_printer, also when finish_sending has already closed the
    // port, so close_port must bear a repeated call.
    ~AttemptGuard() { port_.close_port(); }
    AttemptGuard(const AttemptGuard&) = delete;
    AttemptGuard& operator=(const AttemptGuard&) = delete;

  private:
    PrinterPort& port_;
};

std::string refused_status_text(uint8_t status) {
    char text[40];
    std::snprintf(text, sizeof text, "status 0x%02X: %s", status,
                  (status & STATUS_NOT_BUSY) == 0 ? "printer busy" : "acknowledge set");
    return text;
}

std::string stopped_text(std::size_t taken, const std::string& why) {
    char text[48];
    // The fixed words take 26 characters, leaving 21 in the buffer for both counts; the reason is
    // appended outside it and is never cut.
    std::snprintf(text, sizeof text, "stopped after %zu of %zu bytes: ", taken, COMMAND_STREAM_SIZE);
    return text + why;
}

}  // namespace

// Runs one attempt in a fixed order: open, status, bytes, drain. A failure before the first byte
// leaves outcome.result as constructed; once sending has begun, a failure sets STOPPED, with
// bytes_taken telling how far it got.
ProgramOutcome program_printer(PrinterPort& port, const EdsImage& image) {
    ProgramOutcome outcome;
    AttemptGuard guard(port);

    PortResult opened = port.open_port();
    if (!opened.ok) {
        outcome.reason = opened.reason.empty() ? "printer not reached" : std::move(opened.reason);
        return outcome;
    }

    PortStatus status = port.read_printer_status();
    if (!status.reason.empty()) {
        outcome.reason = std::move(status.reason);
        return outcome;
    }
    // Stored before it is judged, so a refused status is also reported to the caller.
    outcome.status = status.status;
    if (!status_accepted(status.status)) {
        outcome.reason = refused_status_text(status.status);
        return outcome;
    }

    Transmission transmission(port);
    const bool all_taken = send_eds_image(transmission, image);
    outcome.bytes_taken = transmission.bytes_taken();
    if (!all_taken) {
        outcome.result = ProgramResult::STOPPED;
        outcome.reason = stopped_text(transmission.bytes_taken(), transmission.failure());
        return outcome;
    }

    PortResult finished = port.finish_sending();
    if (!finished.ok) {
        outcome.result = ProgramResult::STOPPED;
        // All bytes were taken but their delivery is unconfirmed, so this is STOPPED, not SENT.
        outcome.reason = "sent, not drained: " + (finished.reason.empty() ? "timed out" : finished.reason);
        return outcome;
    }
    outcome.result = ProgramResult::SENT;
    return outcome;
}
