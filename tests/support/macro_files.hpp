// Test support for the macro files: a temporary directory, file bytes, open descriptors, and file
// operations that fail on demand.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "macro/macro_file.hpp"
#include "support/eds_print.hpp"
#include "support/temp_files.hpp"

inline void PrintTo(ReadStatus status, std::ostream* out) {
    static constexpr const char* NAMES[] = {"LOADED", "MISSING", "NOT_REGULAR", "CANNOT_OPEN", "TOO_SHORT"};
    *out << NAMES[static_cast<int>(status)];
}

inline Bytes bytes_of(const CommandStream& stream) {
    return Bytes(stream.begin(), stream.end());
}

// `count` bytes counting up from `first`, so that every offset holds a different value.
inline Bytes counting_bytes(std::size_t count, uint8_t first = 0x30) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

inline std::string hex(const Bytes& bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t byte : bytes) {
        if (!out.empty()) out += ' ';
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 0x0F];
    }
    return out;
}

// Runs `work`, which must not wait on the FIFO at `fifo`. Should it wait after all, the other end of the
// FIFO is opened to set it free and the test fails, instead of hanging.
template <class Work>
auto without_waiting_on(const std::string& fifo, Work work) -> decltype(work()) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "waited on the FIFO " << fifo;
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        auto result = done.get();
        if (fd >= 0) ::close(fd);
        return result;
    }
    return done.get();
}

inline bool make_fifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}

// A Unix domain socket bound at `path`; the name stays after the socket is closed.
inline bool make_socket_file(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Real file operations, except the ones told to fail, which fail with the errno given.
class FailingFileOps final : public SystemFileOps {
  public:
    int create_error = 0;  // opening a new file for writing
    int access_error = 0;
    int read_open_error = 0;  // opening a file for reading
    int read_error = 0;
    int write_error = 0;
    std::size_t write_limit = 0;  // with write_error: bytes written before the failure
    int fsync_error = 0;          // on file descriptors opened for writing
    int close_error = 0;          // on the descriptor written to
    int rename_error = 0;

    int calls = 0;  // every look at, or opening of, a name

    int stat(const char* path, struct stat* info) override {
        ++calls;
        return SystemFileOps::stat(path, info);
    }
    int lstat(const char* path, struct stat* info) override {
        ++calls;
        return SystemFileOps::lstat(path, info);
    }
    std::vector<std::string> list_directory(const char* path) override {
        ++calls;
        return SystemFileOps::list_directory(path);
    }
    int open(const char* path, int flags, mode_t mode) override {
        ++calls;
        const bool creating = (flags & O_CREAT) != 0;
        if (creating && create_error != 0) return fail(create_error);
        if ((flags & O_ACCMODE) == O_RDONLY && (flags & O_DIRECTORY) == 0 && read_open_error != 0) {
            return fail(read_open_error);
        }
        const int fd = SystemFileOps::open(path, flags, mode);
        if (creating && fd >= 0) written_fd_ = fd;
        return fd;
    }
    int access(const char* path, int mode) override {
        return access_error != 0 ? fail(access_error) : SystemFileOps::access(path, mode);
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override {
        return read_error != 0 ? fail(read_error) : SystemFileOps::read(fd, buffer, count);
    }
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        if (write_error == 0) return SystemFileOps::write(fd, buffer, count);
        if (written_ >= write_limit) return fail(write_error);
        const std::size_t allowed = std::min(count, write_limit - written_);
        const ssize_t done = SystemFileOps::write(fd, buffer, allowed);
        if (done > 0) written_ += static_cast<std::size_t>(done);
        return done;
    }
    int fsync(int fd) override {
        return fd == written_fd_ && fsync_error != 0 ? fail(fsync_error) : SystemFileOps::fsync(fd);
    }
    int close(int fd) override {
        const int result = SystemFileOps::close(fd);
        if (fd == written_fd_ && close_error != 0) return fail(close_error);
        return result;
    }
    int rename(const char* from, const char* to) override {
        return rename_error != 0 ? fail(rename_error) : SystemFileOps::rename(from, to);
    }

  private:
    static int fail(int error) {
        errno = error;
        return -1;
    }
    std::size_t written_ = 0;
    int written_fd_ = -1;
};
