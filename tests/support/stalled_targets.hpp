// Printer targets that keep a port waiting: a FIFO whose reader has stopped reading, and a loopback
// listener that leaves connection requests unanswered.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_files.hpp"

// A FIFO with a reader that has stopped reading, its buffer full but for `room` bytes.
class StalledPipe {
  public:
    explicit StalledPipe(std::size_t room) {
        path_ = dir_.file("printer");
        if (::mkfifo(path_.c_str(), 0600) != 0) return;
        reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        filler_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const int capacity = ::fcntl(filler_, F_GETPIPE_SZ);
        if (capacity <= static_cast<int>(room)) return;
        const Bytes junk(static_cast<std::size_t>(capacity) - room, 0x55);
        filled_ = ::write(filler_, junk.data(), junk.size()) == static_cast<ssize_t>(junk.size());
    }
    ~StalledPipe() {
        if (filler_ >= 0) ::close(filler_);
        if (reader_ >= 0) ::close(reader_);
    }
    StalledPipe(const StalledPipe&) = delete;
    StalledPipe& operator=(const StalledPipe&) = delete;

    bool ready() const { return filled_; }
    const std::string& path() const { return path_; }
    int reader() const { return reader_; }
    void close_reader() {
        ::close(reader_);
        reader_ = -1;
    }

  private:
    TempDirectory dir_;
    std::string path_;
    int reader_ = -1;
    int filler_ = -1;
    bool filled_ = false;
};

// A listener on 127.0.0.1 whose accept queue is full: the kernel drops further connection requests
// unanswered, so a client waits for its own connect time-out.
class UnansweredListener {
  public:
    UnansweredListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 8; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            (void)::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the handshakes that can complete do
    }
    ~UnansweredListener() {
        for (int filler : fillers_) ::close(filler);
        if (listener_ >= 0) ::close(listener_);
    }
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    bool ready() const { return port_ != 0; }
    int port() const { return port_; }
    std::string target() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};
