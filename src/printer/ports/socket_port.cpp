// A network print server speaking raw TCP (AppSocket, socket://HOST[:PORT]): reaching it within the
// connect time-out is its status check; the stream counts as sent once the peer has acknowledged it.
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "printer/ports/port_io.hpp"
#include "printer/ports/ports.hpp"

// Turns the text of a socket target into host and port, then sends the byte stream over one TCP
// connection to it. Opening resolves the host and tries its addresses in turn until one connects;
// bytes go out singly on a non-blocking socket, and finish_sending closes the sending side and
// waits until the peer has acknowledged everything. fd_ is -1 unless connected, which the other
// methods check first. Waits on the socket obey a deadline and end early on a stop request.
std::optional<SocketTarget> parse_socket_target(std::string_view text, std::string& error) {
    SocketTarget target;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            error = "missing ] after the address";
            return std::nullopt;
        }
        // For "[::1]:9100" the bracket is at 4, so the host is the 3 characters "::1" and the rest
        // is ":9100".
        target.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                error = "junk after the address";
                return std::nullopt;
            }
            port = rest.substr(1);
            if (port.empty()) {
                error = "empty port";
                return std::nullopt;
            }
        }
    } else {
        const std::size_t colon = text.find(':');
        // Exactly one colon separates host and port, as in "printer:9100". With two or more, as in
        // "fe80::1", the whole text is the host.
        if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
            target.host = std::string(text.substr(0, colon));
            port = text.substr(colon + 1);
            if (port.empty()) {
                error = "empty port";
                return std::nullopt;
            }
        } else {
            target.host = std::string(text);  // a host, or a bare IPv6 address on the default port
        }
    }
    if (target.host.empty()) {
        error = "no host";
        return std::nullopt;
    }
    // Empty here means that no port was given: a colon with nothing after it was refused above.
    if (port.empty()) {
        target.port = DEFAULT_SOCKET_PORT;
        return target;
    }
    unsigned long number = 0;
    for (char c : port) {
        // Testing the number before it grows keeps a long row of digits from overflowing: "999999"
        // is refused at its sixth digit, when number is 99999.
        if (c < '0' || c > '9' || number > 65535) {
            error = "bad port \"" + std::string(port) + "\"";
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    // Catches what the loop cannot: 0, and a value such as 65536 that passes the limit on its last
    // digit.
    if (number == 0 || number > 65535) {
        error = "bad port \"" + std::string(port) + "\"";
        return std::nullopt;
    }
    // Written back from the number, so "09100" becomes "9100".
    target.port = std::to_string(number);
    return target;
}

namespace {

constexpr std::chrono::milliseconds DRAIN_POLL_INTERVAL{5};

// Reading SO_ERROR also clears it, so a pending error is reported once; the caller must use the
// value it gets. If getsockopt itself fails, its errno is returned instead.
int pending_socket_error(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
    return error;
}

class SocketPort final : public PrinterPort {
  public:
    SocketPort(const SocketTarget& target, const PortTimeouts& timeouts)
        : target_(target),
          name_(target.host.find(':') == std::string::npos ? target.host + ":" + target.port
                                                           : "[" + target.host + "]:" + target.port),
          connect_timeout_(timeouts.connect),
          clock_(timeouts) {}
    ~SocketPort() override { close_port(); }
    SocketPort(const SocketPort&) = delete;
    SocketPort& operator=(const SocketPort&) = delete;

    PortResult open_port() override {
        close_port();
        clock_.restart();
        // Fixed before the lookup and shared by all addresses: time spent resolving, or on an
        // address that does not answer, is taken from those that follow.
        const Deadline deadline = PortClock::now() + connect_timeout_;

        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int lookup = ::getaddrinfo(target_.host.c_str(), target_.port.c_str(), &hints, &found);
        if (lookup != 0) {
            // EAI_SYSTEM means that the real cause is in errno; the other codes have their own
            // texts.
            return {false,
                    target_.host + ": " + (lookup == EAI_SYSTEM ? errno_text() : gai_strerror(lookup))};
        }
        std::string why = "no address";
        for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
            // Each failure replaces the one before: if the first address refuses and the second
            // times out, the reason reads "timed out".
            why = connect_to(*address, deadline);
            if (fd_ >= 0 || stop_requested(stop_watch())) break;
        }
        ::freeaddrinfo(found);
        if (fd_ < 0) return {false, name_ + ": " + why};
        return {true, {}};
    }

    // Connected is ready: a print server has no status line to ask.
    PortStatus read_printer_status() override {
        if (fd_ < 0) return {0, name_ + ": not connected"};
        return {STATUS_NOT_BUSY | STATUS_SELECTED, {}};
    }

    ByteResult print_byte(uint8_t byte) override {
        if (fd_ < 0) return {false, "not connected"};
        const Deadline deadline = clock_.next_byte_deadline();
        for (;;) {
            // MSG_NOSIGNAL turns a closed connection into EPIPE, so the signal masking of
            // write_byte is not needed here.
            const ssize_t sent = ::send(fd_, &byte, 1, MSG_NOSIGNAL);
            if (sent == 1) return {true, {}};
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {false, errno_text()};
            switch (wait_writable(fd_, deadline, stop_watch())) {
                case WaitResult::READY:
                    break;
                case WaitResult::TIMED_OUT:
                    return {false, TIMED_OUT_TEXT};
                case WaitResult::STOPPED:
                    return {false, STOPPED_TEXT};
                case WaitResult::HUNG_UP:
                    return {false, lost_text()};
                case WaitResult::FAILED:
                    return {false, errno_text()};
            }
        }
    }

    PortResult finish_sending() override {
        if (fd_ < 0) return {false, "not connected"};
        // Only the sending side is closed: the peer sees the end of the stream, while the
        // descriptor stays usable for the checks below.
        if (::shutdown(fd_, SHUT_WR) < 0) return {false, errno_text()};
        const Deadline deadline = clock_.stream_deadline();
        for (;;) {
            // Checked before the queue in each round, so a failed connection is not judged by its
            // byte count alone.
            if (const int error = pending_socket_error(fd_); error != 0) return {false, errno_text(error)};
            int unacknowledged = 0;
            if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) < 0) {
                if (errno == EINTR) continue;
                return {false, errno_text()};
            }
            if (unacknowledged <= 0) return {true, {}};
            if (PortClock::now() >= deadline) {
                return {false, std::string(TIMED_OUT_TEXT) + ", " + std::to_string(unacknowledged) +
                                   " bytes unacknowledged"};
            }
            if (!pause_until(deadline, DRAIN_POLL_INTERVAL, stop_watch())) return {false, STOPPED_TEXT};
        }
    }

    void close_port() override { close_fd(fd_); }

  private:
    // Leaves fd_ connected, or -1 and the reason.
    std::string connect_to(const addrinfo& address, Deadline deadline) {
        // The socket stays in a local until it is connected, so each failure path must close it
        // and fd_ remains -1. Being non-blocking, connect returns at once and the wait below can
        // obey the deadline and a stop.
        int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
        if (fd < 0) return errno_text();
        if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
            fd_ = fd;
            return {};
        }
        // An interrupted connect goes on in the background, so EINTR is waited out like
        // EINPROGRESS rather than retried.
        if (errno != EINPROGRESS && errno != EINTR) {
            std::string why = errno_text();
            close_fd(fd);
            return why;
        }
        switch (wait_writable(fd, deadline, stop_watch())) {
            case WaitResult::TIMED_OUT:
                close_fd(fd);
                return TIMED_OUT_TEXT;
            case WaitResult::STOPPED:
                close_fd(fd);
                return STOPPED_TEXT;
            case WaitResult::FAILED: {
                std::string why = errno_text();
                close_fd(fd);
                return why;
            }
            // Both mean only that the connect has ended, well or badly; SO_ERROR below tells
            // which.
            case WaitResult::READY:
            case WaitResult::HUNG_UP:
                break;
        }
        if (const int error = pending_socket_error(fd); error != 0) {
            close_fd(fd);
            return errno_text(error);
        }
        fd_ = fd;
        return {};
    }

    std::string lost_text() const {
        // With no error pending, for instance because it was already read, the general text is
        // used.
        const int error = pending_socket_error(fd_);
        return error != 0 ? errno_text(error) : "connection lost";
    }

    SocketTarget target_;
    std::string name_;
    std::chrono::milliseconds connect_timeout_;
    StreamClock clock_;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<PrinterPort> make_socket_port(const SocketTarget& target, const PortTimeouts& timeouts) {
    return std::make_unique<SocketPort>(target, timeouts);
}
