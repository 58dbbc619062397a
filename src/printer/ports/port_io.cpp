// System-call helpers shared by the real printer ports.
#include "printer/ports/port_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

std::string errno_text(int error) {
    char buffer[128];
    // GNU strerror_r: the text may or may not be placed in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

std::string errno_text() {
    return errno_text(errno);
}

int open_retrying(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int close_fd(int& fd) {
    if (fd < 0) return 0;
    const int result = ::close(fd);
    const int error = result < 0 && errno != EINTR ? errno : 0;
    fd = -1;
    return error;
}

ssize_t write_byte(int fd, uint8_t byte) {
    // SIGPIPE is held back around the write and, if this write raised it, taken away again, so the
    // caller sees EPIPE and the process keeps running; a SIGPIPE pending from elsewhere is left alone.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);

    ssize_t written;
    do {
        written = ::write(fd, &byte, 1);
    } while (written < 0 && errno == EINTR);
    const int error = errno;

    if (written < 0 && error == EPIPE && !was_pending) {
        const timespec no_wait{};
        while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

int milliseconds_until(Deadline deadline) {
    const auto left = deadline - PortClock::now();
    if (left <= PortClock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

namespace {

// The stop's two descriptors as poll entries; poll(2) skips the negative ones. The terminal is asked
// for no event: a hang-up or an error is reported all the same.
void watch(pollfd* entries, const StopWatch& stop) {
    entries[0] = {stop.signalled, POLLIN, 0};
    entries[1] = {stop.terminal, 0, 0};
}

bool stopped(const pollfd* entries) {
    return (entries[0].revents & POLLIN) != 0 || (entries[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

bool stop_requested(const StopWatch& stop) {
    pollfd entries[2];
    watch(entries, stop);
    int ready;
    do {
        ready = ::poll(entries, 2, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && stopped(entries);
}

bool pause_until(Deadline deadline, std::chrono::milliseconds step, const StopWatch& stop) {
    const Deadline wake = PortClock::now() + step;
    const Deadline until = wake < deadline ? wake : deadline;
    for (;;) {
        pollfd entries[2];
        watch(entries, stop);
        const int ready = ::poll(entries, 2, milliseconds_until(until));
        if (ready > 0 && stopped(entries)) return false;
        if (ready < 0 && errno != EINTR) return true;
        if (PortClock::now() >= until) return true;
    }
}

WaitResult wait_writable(int fd, Deadline deadline, const StopWatch& stop) {
    for (;;) {
        pollfd entries[3];
        entries[0] = {fd, POLLOUT, 0};
        watch(entries + 1, stop);
        const int ready = ::poll(entries, 3, milliseconds_until(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitResult::FAILED;
        }
        if (stopped(entries + 1)) return WaitResult::STOPPED;
        if (ready == 0) {
            if (PortClock::now() < deadline) continue;  // woke early: the time-out is the deadline's
            return WaitResult::TIMED_OUT;
        }
        if ((entries[0].revents & POLLOUT) != 0) return WaitResult::READY;
        return WaitResult::HUNG_UP;
    }
}

Deadline StreamClock::next_byte_deadline() {
    const Deadline now = PortClock::now();
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    const Deadline byte_end = now + timeouts_.byte;
    const Deadline stream_end = stream_deadline();
    return byte_end < stream_end ? byte_end : stream_end;
}

Deadline StreamClock::stream_deadline() const {
    return (started_ ? start_ : PortClock::now()) + timeouts_.stream;
}
