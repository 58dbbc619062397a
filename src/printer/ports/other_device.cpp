// Any other character device (a serial port, say) or a FIFO: ready once open, a terminal line in raw
// mode for the attempt, and the stream sent once the output queue has drained (TIOCOUTQ, with a
// deadline; tcdrain could wait for ever).
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "printer/ports/device_driver.hpp"

namespace {

constexpr std::chrono::milliseconds DRAIN_POLL_INTERVAL{5};

int set_attributes(int fd, const termios& settings) {
    int result;
    do {
        result = ::tcsetattr(fd, TCSANOW, &settings);
    } while (result < 0 && errno == EINTR);
    return result;
}

class OtherDeviceDriver final : public DeviceDriver {
  public:
    PortResult prepare(int fd) override {
        if (::tcgetattr(fd, &saved_) < 0) return {true, {}};  // not a terminal line: nothing to set
        termios raw = saved_;
        ::cfmakeraw(&raw);
        if (set_attributes(fd, raw) < 0) return {false, errno_text()};
        restore_ = true;
        return {true, {}};
    }

    PortStatus read_status(int) override { return {STATUS_NOT_BUSY | STATUS_SELECTED, {}}; }

    WaitResult wait_for_room(int fd, Deadline deadline, const StopWatch& stop) override {
        return wait_writable(fd, deadline, stop);
    }

    PortResult drain(int fd, Deadline deadline, const StopWatch& stop) override {
        for (;;) {
            int queued = 0;
            if (::ioctl(fd, TIOCOUTQ, &queued) < 0) {
                if (errno == EINTR) continue;
                if (errno == ENOTTY || errno == EINVAL) return {true, {}};  // no queue to watch
                return {false, errno_text()};
            }
            if (queued <= 0) return {true, {}};
            if (PortClock::now() >= deadline) {
                return {false, std::string(TIMED_OUT_TEXT) + ", " + std::to_string(queued) + " bytes queued"};
            }
            if (!pause_until(deadline, DRAIN_POLL_INTERVAL, stop)) return {false, STOPPED_TEXT};
        }
    }

    // The line's own settings come back: raw mode is ours for one attempt only.
    void release(int fd) override {
        if (restore_) set_attributes(fd, saved_);
        restore_ = false;
    }

  private:
    termios saved_{};
    bool restore_ = false;
};

}  // namespace

std::unique_ptr<DeviceDriver> make_other_device_driver() {
    return std::make_unique<OtherDeviceDriver>();
}
