// The Linux parallel printer driver (/dev/lpN): status register by LPGETSTATUS, no poll, so a busy
// printer is asked again every few milliseconds. LPABORT and LPSETTIMEOUT are left alone: they change
// driver state that outlives our close and that a print spooler shares.
#include <linux/lp.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "printer/ports/device_driver.hpp"

int read_lp_status_register(int fd) {
    int raw = 0;
    int result;
    do {
        result = ::ioctl(fd, LPGETSTATUS, &raw);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -1 : raw;
}

namespace {

constexpr std::chrono::milliseconds LP_RETRY_INTERVAL{5};

class LpDriver final : public DeviceDriver {
  public:
    PortStatus read_status(int fd) override {
        const int raw = read_lp_status_register(fd);
        if (raw < 0) return {0, errno_text()};
        return {bios_status_from_lp(raw), {}};
    }

    WaitResult wait_for_room(int, Deadline deadline, const StopWatch& stop) override {
        if (PortClock::now() >= deadline) return WaitResult::TIMED_OUT;
        if (!pause_until(deadline, LP_RETRY_INTERVAL, stop)) return WaitResult::STOPPED;
        return WaitResult::READY;
    }

    // The driver hands each byte to the port inside write(2): once written, it has left.
    PortResult drain(int, Deadline, const StopWatch&) override { return {true, {}}; }
};

}  // namespace

std::unique_ptr<DeviceDriver> make_lp_driver() {
    return std::make_unique<LpDriver>();
}
