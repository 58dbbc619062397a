// The USB printer class driver (/dev/usb/lpN): a write completes when poll reports POLLOUT; a hang-up
// or ENODEV means the printer was unplugged.
#include <cerrno>

#include "printer/ports/device_driver.hpp"

namespace {

class UsbLpDriver final : public DeviceDriver {
  public:
    PortStatus read_status(int fd) override {
        const int raw = read_lp_status_register(fd);
        if (raw < 0) return {0, errno == ENODEV ? hung_up_text() : errno_text()};
        return {bios_status_from_usb_lp(raw), {}};
    }

    WaitResult wait_for_room(int fd, Deadline deadline, const StopWatch& stop) override {
        return wait_writable(fd, deadline, stop);
    }

    const char* hung_up_text() const override { return "printer unplugged"; }

    // The driver queues a write and returns; POLLOUT again means the last one reached the printer.
    PortResult drain(int fd, Deadline deadline, const StopWatch& stop) override {
        switch (wait_writable(fd, deadline, stop)) {
            case WaitResult::READY:
                return {true, {}};
            case WaitResult::TIMED_OUT:
                return {false, TIMED_OUT_TEXT};
            case WaitResult::STOPPED:
                return {false, STOPPED_TEXT};
            case WaitResult::HUNG_UP:
                return {false, hung_up_text()};
            case WaitResult::FAILED:
                break;
        }
        return {false, errno_text()};
    }
};

}  // namespace

std::unique_ptr<DeviceDriver> make_usb_lp_driver() {
    return std::make_unique<UsbLpDriver>();
}
