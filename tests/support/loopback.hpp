// Sockets and signals for tests that talk to a print server on this machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

// A TCP socket listening on 127.0.0.1 at a port the system picks; -1 when none could be had.
inline int listen_on_loopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, backlog) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    return fd;
}

// Appends what `connection` carries until its end, or until nothing comes for `quiet_ms`; closes it.
inline void receive_to_end(int connection, std::vector<uint8_t>& received, int quiet_ms) {
    uint8_t buffer[256];
    for (;;) {
        pollfd wait{connection, POLLIN, 0};
        if (::poll(&wait, 1, quiet_ms) != 1) break;
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        received.insert(received.end(), buffer, buffer + got);
    }
    ::close(connection);
}

// SIGPIPE at its default action while it lives, whatever the test runner inherited, so that a write to a
// reader that has gone would end the test process instead of passing unseen.
class DefaultSigpipe {
  public:
    DefaultSigpipe() {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, &saved_);
    }
    ~DefaultSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
    DefaultSigpipe(const DefaultSigpipe&) = delete;
    DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

  private:
    struct sigaction saved_ {};
};
