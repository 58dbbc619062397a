// A stop (a stop signal, or the terminal hanging up) ends every wait of a real printer port at once, so
// a printer that takes nothing cannot keep the program running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "printer/port.hpp"
#include "printer/ports/port_io.hpp"
#include "printer/printer_attempt.hpp"
#include "support/stalled_targets.hpp"
#include "support/temp_files.hpp"

namespace {

using namespace std::chrono_literals;

constexpr EdsImage IMAGE{0x40, 0x00, 0x00, 0x00, 0x00};
// So long that an attempt which missed the stop would be seen running into its guard instead.
constexpr PortTimeouts PATIENT{60s, 60s, 60s};
constexpr auto GUARD = 20s;

// The two ways a run comes to an end while a port waits: a stop signal (its pipe turns readable) or
// the terminal hanging up (a pseudo-terminal whose other side is closed).
enum class StopKind { SIGNAL, HANG_UP };

class Stopper {
  public:
    explicit Stopper(StopKind kind) : kind_(kind) {
        int fds[2] = {-1, -1};
        if (kind == StopKind::SIGNAL) {
            if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
            watched_ = fds[0];
            other_ = fds[1];
        } else {
            if (::openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0) return;
            other_ = fds[0];    // the terminal emulator's side
            watched_ = fds[1];  // the program's terminal
        }
    }
    ~Stopper() {
        if (watched_ >= 0) ::close(watched_);
        if (other_ >= 0) ::close(other_);
    }
    Stopper(const Stopper&) = delete;
    Stopper& operator=(const Stopper&) = delete;

    StopWatch watch() const {
        return kind_ == StopKind::SIGNAL ? StopWatch{watched_, -1} : StopWatch{-1, watched_};
    }
    void request() {
        if (kind_ == StopKind::SIGNAL) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = ::write(other_, &byte, 1);
        } else if (other_ >= 0) {
            ::close(other_);
            other_ = -1;
        }
    }
    int descriptors() const { return (watched_ >= 0 ? 1 : 0) + (other_ >= 0 ? 1 : 0); }
    const char* name() const { return kind_ == StopKind::SIGNAL ? "stop signal" : "terminal hang-up"; }

  private:
    StopKind kind_;
    int watched_ = -1;
    int other_ = -1;
};

enum class StopComes { BEFORE_THE_ATTEMPT, WHILE_IT_WAITS };

struct StallCase {
    const char* name;
    // Sets up the stalled target and returns the --port text for it; empty when it could not.
    std::function<std::string()> target;
    ProgramResult result;
    // The reason, with "PORT" standing for the listener's port number.
    std::string reason;
};

TEST(PortStop, EveryKindOfWaitGivesUpOnAStop) {
    std::unique_ptr<UnansweredListener> listener;
    std::unique_ptr<StalledPipe> full_pipe;
    std::unique_ptr<StalledPipe> nearly_full_pipe;
    const StallCase cases[] = {
        {"unanswered connect",
         [&] {
             listener = std::make_unique<UnansweredListener>();
             return listener->ready() ? listener->target() : std::string();
         },
         ProgramResult::NOT_READY, "127.0.0.1:PORT: interrupted"},
        {"device taking no byte",
         [&] {
             full_pipe = std::make_unique<StalledPipe>(0);
             return full_pipe->ready() ? full_pipe->path() : std::string();
         },
         ProgramResult::STOPPED, "stopped after 0 of 35 bytes: interrupted"},
        {"device stopping after 12 bytes",
         [&] {
             nearly_full_pipe = std::make_unique<StalledPipe>(12);
             return nearly_full_pipe->ready() ? nearly_full_pipe->path() : std::string();
         },
         ProgramResult::STOPPED, "stopped after 12 of 35 bytes: interrupted"},
    };
    for (const StallCase& c : cases) {
        for (const StopKind kind : {StopKind::SIGNAL, StopKind::HANG_UP}) {
            for (const StopComes when : {StopComes::BEFORE_THE_ATTEMPT, StopComes::WHILE_IT_WAITS}) {
                Stopper stop(kind);
                const std::string label = std::string(c.name) + ", " + stop.name() +
                                          (when == StopComes::BEFORE_THE_ATTEMPT ? " before" : " during");
                ASSERT_GT(stop.descriptors(), 0) << label;
                const std::string target = c.target();
                ASSERT_FALSE(target.empty()) << label << ": the stalled target could not be set up";
                const std::unique_ptr<PrinterPort> port = make_printer_port(target, PATIENT);
                port->watch_for_stop(stop.watch());
                if (when == StopComes::BEFORE_THE_ATTEMPT) stop.request();
                const int fds_before = static_cast<int>(open_descriptors().size());
                const int stop_descriptors = stop.descriptors();

                auto attempt = std::async(std::launch::async, [&] { return program_printer(*port, IMAGE); });
                if (when == StopComes::WHILE_IT_WAITS) {
                    // Whether the wait has begun by then or not, the stop must end it.
                    std::this_thread::sleep_for(100ms);
                    stop.request();
                }
                ASSERT_EQ(attempt.wait_for(GUARD), std::future_status::ready)
                    << label << ": the stop was not heeded";
                const ProgramOutcome outcome = attempt.get();
                std::string reason = c.reason;
                if (const auto at = reason.find("PORT"); at != std::string::npos && listener) {
                    reason.replace(at, 4, std::to_string(listener->port()));
                }
                EXPECT_EQ(outcome.result, c.result) << label;
                EXPECT_EQ(outcome.reason, reason) << label;
                EXPECT_EQ(static_cast<int>(open_descriptors().size()),
                          fds_before + stop.descriptors() - stop_descriptors)
                    << label << ": the attempt left a descriptor open";
            }
        }
    }
}

struct WaitCase {
    const char* name;
    StopKind kind;
    bool watched;
    bool requested;
};

TEST(PortStop, PausesAndWritableWaitsEndOnAStopAndOnlyOnOne) {
    constexpr WaitCase cases[] = {
        {"nothing watched", StopKind::SIGNAL, false, false},
        {"stop signal watched, none came", StopKind::SIGNAL, true, false},
        {"stop signal came", StopKind::SIGNAL, true, true},
        {"terminal watched, still there", StopKind::HANG_UP, true, false},
        {"terminal hung up", StopKind::HANG_UP, true, true},
    };
    for (const WaitCase& c : cases) {
        Stopper stop(c.kind);
        if (c.requested) stop.request();
        const StopWatch watch = c.watched ? stop.watch() : StopWatch{};
        EXPECT_EQ(stop_requested(watch), c.requested) << c.name;
        // A pause sleeps its step and says so, unless a stop cuts it short.
        EXPECT_EQ(pause_until(PortClock::now() + 60s, 10ms, watch), !c.requested) << c.name;

        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        const Bytes junk(4096, 0x55);
        while (::write(fds[1], junk.data(), junk.size()) > 0) {
        }
        EXPECT_EQ(wait_writable(fds[1], PortClock::now() + 50ms, watch),
                  c.requested ? WaitResult::STOPPED : WaitResult::TIMED_OUT)
            << c.name << ": waiting for room in a full pipe";
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

}  // namespace
