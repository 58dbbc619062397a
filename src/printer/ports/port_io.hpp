// System-call helpers shared by the real printer ports: EINTR retried, deadlines everywhere, no SIGPIPE.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "printer/port.hpp"

using PortClock = std::chrono::steady_clock;
using Deadline = PortClock::time_point;

// strerror text of an errno value ("No such file or directory").
std::string errno_text(int error);
std::string errno_text();

// open(2) with EINTR retried; -1 with errno set on failure.
int open_retrying(const std::string& path, int flags, mode_t mode = 0);
// Closes once (a close interrupted on Linux has still closed) and sets fd to -1; the errno or 0.
int close_fd(int& fd);

// Writes one byte; EINTR is retried and a vanished reader gives EPIPE, never the SIGPIPE that ends
// the process. 1 when written, 0 or -1 (with errno) when not.
ssize_t write_byte(int fd, uint8_t byte);

// Milliseconds left until the deadline, rounded up, for poll(2); 0 once it has passed.
int milliseconds_until(Deadline deadline);
// Whether the run is to end: a stop signal came, or the terminal hung up (PrinterPort::watch_for_stop).
bool stop_requested(const StopWatch& stop);
// Sleeps for `step`, or until the deadline if that comes first; false, at once, when a stop was
// requested before or during the sleep.
bool pause_until(Deadline deadline, std::chrono::milliseconds step, const StopWatch& stop);

enum class WaitResult { READY, TIMED_OUT, HUNG_UP, FAILED, STOPPED };
// Waits for POLLOUT until the deadline; HUNG_UP on POLLERR/POLLHUP/POLLNVAL without POLLOUT, STOPPED
// as soon as a stop is requested.
WaitResult wait_writable(int fd, Deadline deadline, const StopWatch& stop);

// The deadlines of one transmission: each byte within the byte time-out, all of them within the
// stream time-out counted from the first byte.
class StreamClock {
  public:
    explicit StreamClock(const PortTimeouts& timeouts) : timeouts_(timeouts) {}
    void restart() { started_ = false; }
    // Starts the stream on its first byte.
    Deadline next_byte_deadline();
    Deadline stream_deadline() const;

  private:
    PortTimeouts timeouts_;
    bool started_ = false;
    Deadline start_{};
};

// The text of a byte or a drain that did not finish in time.
constexpr const char* TIMED_OUT_TEXT = "timed out";
// The text of a wait given up because the run is to end.
constexpr const char* STOPPED_TEXT = "interrupted";
