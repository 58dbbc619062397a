// A printer behind a device path: opened for one attempt, its kind told by fstat, closed after.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "printer/ports/device_driver.hpp"

// Drives a printer behind a device path for one attempt. Opening asks fstat what the descriptor
// really is, picks the DeviceDriver for that kind and lets it prepare the line; status, waiting,
// draining and release then go through the driver, while the byte writes are made here. driver_
// stays set only from a successful open to the close, so the other methods test it to learn
// whether the port is open. The major number counts for character devices alone: a block device of
// major 6 is UNSUPPORTED.
DeviceKind device_kind_of(mode_t mode, unsigned device_major) {
    if (S_ISCHR(mode)) {
        if (device_major == PARALLEL_LP_MAJOR) return DeviceKind::PARALLEL_LP;
        if (device_major == USB_LP_MAJOR) return DeviceKind::USB_LP;
        return DeviceKind::OTHER_DEVICE;
    }
    if (S_ISFIFO(mode)) return DeviceKind::OTHER_DEVICE;
    return DeviceKind::UNSUPPORTED;
}

namespace {

// O_NONBLOCK makes a full device answer EAGAIN instead of blocking, which is what lets print_byte
// keep its deadline; O_NOCTTY keeps a serial line from becoming our controlling terminal.
constexpr int DEVICE_OPEN_FLAGS = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class DevicePort final : public PrinterPort {
  public:
    DevicePort(std::string path, const PortTimeouts& timeouts) : path_(std::move(path)), clock_(timeouts) {}
    ~DevicePort() override { close_port(); }
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    PortResult open_port() override {
        close_port();
        clock_.restart();
        fd_ = open_retrying(path_, DEVICE_OPEN_FLAGS);
        if (fd_ < 0) return failed(errno_text());

        struct stat info {};
        // The error text is built before failed_and_close runs, so the close cannot overwrite
        // errno.
        if (::fstat(fd_, &info) < 0) return failed_and_close(errno_text());
        switch (device_kind_of(info.st_mode, major(info.st_rdev))) {
            case DeviceKind::PARALLEL_LP:
                driver_ = make_lp_driver();
                break;
            case DeviceKind::USB_LP:
                driver_ = make_usb_lp_driver();
                break;
            case DeviceKind::OTHER_DEVICE:
                driver_ = make_other_device_driver();
                break;
            case DeviceKind::UNSUPPORTED:
                return failed_and_close("not a character device");
        }
        PortResult prepared = driver_->prepare(fd_);
        // The driver is dropped here without release(), so a prepare() that fails must leave
        // nothing to undo.
        if (!prepared.ok) return failed_and_close(prepared.reason);
        return {true, {}};
    }

    PortStatus read_printer_status() override {
        if (!driver_) return {0, path_ + ": not open"};
        PortStatus status = driver_->read_status(fd_);
        // An empty reason means the status is good, so the path goes only before a reason that has
        // text.
        if (!status.reason.empty()) status.reason = path_ + ": " + status.reason;
        return status;
    }

    ByteResult print_byte(uint8_t byte) override {
        if (!driver_) return {false, "not open"};
        // Taken once, outside the loop: retries share it. If a byte has 10 s and the first wait
        // uses 7, the next has 3.
        const Deadline deadline = clock_.next_byte_deadline();
        bool hung_up = false;
        for (;;) {
            const ssize_t written = write_byte(fd_, byte);
            if (written == 1) return {true, {}};
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {false, errno_text()};
            // The device is busy (or, after a hang-up, still says so).
            if (hung_up) return {false, driver_->hung_up_text()};
            switch (driver_->wait_for_room(fd_, deadline, stop_watch())) {
                case WaitResult::READY:
                    break;
                case WaitResult::TIMED_OUT:
                    return {false, TIMED_OUT_TEXT};
                case WaitResult::STOPPED:
                    return {false, STOPPED_TEXT};
                case WaitResult::HUNG_UP:
                    // The second write's own errno is the better reason; hung_up_text() serves
                    // only when that write would still block.
                    hung_up = true;  // one more write tells why, if the driver knows
                    break;
                case WaitResult::FAILED:
                    return {false, errno_text()};
            }
        }
    }

    PortResult finish_sending() override {
        if (!driver_) return {false, "not open"};
        return driver_->drain(fd_, clock_.stream_deadline(), stop_watch());
    }

    void close_port() override {
        // release() needs the open descriptor to restore line settings, so it precedes the reset
        // and the close. A repeated call finds no driver and does nothing.
        if (driver_) driver_->release(fd_);
        driver_.reset();
        close_fd(fd_);
    }

  private:
    PortResult failed(const std::string& why) const { return {false, path_ + ": " + why}; }
    PortResult failed_and_close(const std::string& why) {
        driver_.reset();
        close_fd(fd_);
        return failed(why);
    }

    std::string path_;
    StreamClock clock_;
    int fd_ = -1;
    std::unique_ptr<DeviceDriver> driver_;
};

}  // namespace

std::unique_ptr<PrinterPort> make_device_port(const std::string& path, const PortTimeouts& timeouts) {
    return std::make_unique<DevicePort>(path, timeouts);
}
