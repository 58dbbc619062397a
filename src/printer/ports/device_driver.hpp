// What differs between the kinds of printer device once one is open: its status, how to wait for it
// to take a byte, and how to tell that everything has left.
#pragma once

#include <memory>
#include <string>

#include "printer/port.hpp"
#include "printer/ports/port_io.hpp"
#include "printer/ports/ports.hpp"

class DeviceDriver {
  public:
    virtual ~DeviceDriver() = default;
    // Right after opening (a serial line goes to raw mode here).
    virtual PortResult prepare(int fd) {
        (void)fd;
        return {true, {}};
    }
    // The status in the BIOS sense; the reason carries no path, the port adds it.
    virtual PortStatus read_status(int fd) = 0;
    // After a write found the device busy: returns when a write may be tried again, or STOPPED once
    // a stop is requested.
    virtual WaitResult wait_for_room(int fd, Deadline deadline, const StopWatch& stop) = 0;
    // What to say when the device hung up.
    virtual const char* hung_up_text() const { return "device hung up"; }
    // After the last byte: until the bytes have left, the deadline, or a stop.
    virtual PortResult drain(int fd, Deadline deadline, const StopWatch& stop) = 0;
    // Before closing (a serial line gets its settings back).
    virtual void release(int fd) { (void)fd; }
};

std::unique_ptr<DeviceDriver> make_lp_driver();
std::unique_ptr<DeviceDriver> make_usb_lp_driver();
std::unique_ptr<DeviceDriver> make_other_device_driver();

// LPGETSTATUS with EINTR retried: the raw status, or -1 with errno set.
int read_lp_status_register(int fd);
