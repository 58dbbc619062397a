// Choosing the printer port from the --port target.
#include "printer/port.hpp"

#include <string_view>

#include "printer/ports/ports.hpp"

namespace {

// Matched exactly, in lower case, and cut off by length.
constexpr std::string_view SOCKET_SCHEME = "socket://";
constexpr std::string_view FILE_SCHEME = "file:";

// Turns a bad target into an ordinary failed attempt, so callers get a port in either case and
// find the reason at whichever step they ask.
class UnusablePort final : public PrinterPort {
  public:
    explicit UnusablePort(std::string reason) : reason_(std::move(reason)) {}
    PortResult open_port() override { return {false, reason_}; }
    // Status 0 has no bit set, not even STATUS_SELECTED; the reason marks it as no answer.
    PortStatus read_printer_status() override { return {0, reason_}; }
    ByteResult print_byte(uint8_t) override { return {false, reason_}; }
    PortResult finish_sending() override { return {false, reason_}; }
    void close_port() override {}

  private:
    std::string reason_;
};

}  // namespace

std::unique_ptr<PrinterPort> make_unusable_port(std::string reason) {
    return std::make_unique<UnusablePort>(std::move(reason));
}

std::unique_ptr<PrinterPort> make_printer_port(const std::string& target) {
    return make_printer_port(target, PortTimeouts{});
}

std::unique_ptr<PrinterPort> make_printer_port(const std::string& target, const PortTimeouts& timeouts) {
    const std::string_view text = target;
    // The schemes are tested first because any other text that is not empty is taken as a device
    // path.
    if (text.starts_with(SOCKET_SCHEME)) {
        std::string error;
        const std::optional<SocketTarget> parsed =
            parse_socket_target(text.substr(SOCKET_SCHEME.size()), error);
        if (!parsed) return make_unusable_port(target + ": " + error);
        return make_socket_port(*parsed, timeouts);
    }
    if (text.starts_with(FILE_SCHEME)) {
        const std::string path(text.substr(FILE_SCHEME.size()));
        if (path.empty()) return make_unusable_port("file: needs a path");
        return make_file_port(path);
    }
    if (text.empty()) return make_unusable_port("no printer port given");
    return make_device_port(target, timeouts);
}
