// file:PATH: the stream appended to a regular file, for capturing what a printer would receive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "printer/ports/port_io.hpp"
#include "printer/ports/ports.hpp"

namespace {

// Appends the stream to a regular file, created if missing, so earlier captures in it are kept.
// Opening checks the file type both before and after the open, bytes are then written one at a
// time, and finish_sending syncs and closes. fd_ is the whole state: negative means not open, and
// finish_sending leaves it so whether it succeeds or fails.
constexpr int FILE_OPEN_FLAGS = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_APPEND | O_CREAT;
constexpr mode_t FILE_MODE = 0666;  // the umask decides
constexpr const char* NOT_REGULAR_TEXT = "not a regular file";

class FilePort final : public PrinterPort {
  public:
    explicit FilePort(std::string path) : path_(std::move(path)) {}
    ~FilePort() override { close_port(); }
    FilePort(const FilePort&) = delete;
    FilePort& operator=(const FilePort&) = delete;

    PortResult open_port() override {
        close_port();
        // A device or FIFO is never opened through file:, not even for a moment.
        struct stat info {};
        // A stat that fails is let through: a missing file is created by the open below, and other
        // errors come back from it.
        if (::stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return failed(NOT_REGULAR_TEXT);
        fd_ = open_retrying(path_, FILE_OPEN_FLAGS, FILE_MODE);
        if (fd_ < 0) return failed(errno_text());
        // The path may have come to name something else since the stat, so the opened descriptor
        // is checked too.
        if (::fstat(fd_, &info) < 0 || !S_ISREG(info.st_mode)) {
            const std::string why = S_ISREG(info.st_mode) ? errno_text() : NOT_REGULAR_TEXT;
            close_fd(fd_);
            return failed(why);
        }
        return {true, {}};
    }

    PortStatus read_printer_status() override {
        if (fd_ < 0) return {0, path_ + ": not open"};
        return {STATUS_NOT_BUSY | STATUS_SELECTED, {}};
    }

    ByteResult print_byte(uint8_t byte) override {
        if (fd_ < 0) return {false, "not open"};
        // There is no wait or retry for room as in the device port: any result but 1 fails the
        // byte.
        if (write_byte(fd_, byte) == 1) return {true, {}};
        return {false, errno_text()};
    }

    // Sent means on the disk: fsync, then a close that reports no error.
    PortResult finish_sending() override {
        if (fd_ < 0) return {false, "not open"};
        int result;
        do {
            result = ::fsync(fd_);
        } while (result < 0 && errno == EINTR);
        if (result < 0) {
            // Kept before close_fd, which may change errno.
            const std::string why = errno_text();
            close_fd(fd_);
            return failed(why);
        }
        // close can report a write error of its own, so its result counts. fd_ is -1 afterwards,
        // and the later close_port does nothing.
        if (const int error = close_fd(fd_); error != 0) return failed(errno_text(error));
        return {true, {}};
    }

    void close_port() override { close_fd(fd_); }

  private:
    PortResult failed(const std::string& why) const { return {false, path_ + ": " + why}; }

    std::string path_;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<PrinterPort> make_file_port(const std::string& path) {
    return std::make_unique<FilePort>(path);
}
