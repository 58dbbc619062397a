// Faults of the surroundings through whole runs on the in-memory console: input that ends in any state,
// a printer that goes away between its status check and the stream, a disk that fills while a macro is
// written, and descriptors left open across printer attempts and macro file access.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "eds/encode.hpp"
#include "macro/save_flow.hpp"
#include "printer/command_stream.hpp"
#include "printer/port.hpp"
#include "support/loopback.hpp"
#include "support/macro_files.hpp"
#include "support/program_run.hpp"
#include "support/recording_port.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"
#include "support/stream_bytes.hpp"
#include "ui/draw.hpp"
#include "ui/menu_loop.hpp"

namespace {

using namespace std::chrono_literals;

// Short enough that no test waits long on a printer that has stopped.
constexpr PortTimeouts SHORT_TIMEOUTS{100ms, 2000ms, 1000ms};

// Key codes of a whole run.
class Keys {
  public:
    Keys& key(int code) {
        codes_.push_back(code);
        return *this;
    }
    Keys& down(int times = 1) { return extended(SCAN_DOWN, times); }
    Keys& up(int times = 1) { return extended(SCAN_UP, times); }
    Keys& left() { return extended(SCAN_LEFT, 1); }
    Keys& enter() { return key(KEY_ENTER); }
    Keys& esc() { return key(KEY_ESC); }
    Keys& extended(int scan, int times) {
        for (int i = 0; i < times; ++i) key(0).key(scan);
        return *this;
    }
    // From the category menu on COMMAND MENU into the save menu.
    Keys& save() { return down(5).enter(); }
    // From the save menu (with the category bar on SAVE) through EXIT and Enter.
    Keys& exit_from_save() { return left().down().enter().enter(); }
    std::size_t size() const { return codes_.size(); }
    const std::vector<int>& codes() const { return codes_; }

  private:
    std::vector<int> codes_;
};

// A key loop that keeps waiting after input has gone would hang the test; end it loudly instead.
void stop_if_spinning(const ScriptedDevice& device, std::size_t keys, const char* where) {
    if (static_cast<std::size_t>(device.waits()) > keys + 100) {
        std::fprintf(stderr, "%s: still waiting for keys %d times after input ended\n", where,
                     device.waits() - static_cast<int>(keys));
        std::abort();
    }
}

// What the program waits in, told from the screen.
enum class Waiting {
    CATEGORY_MENU,
    GROUP_MENU,
    VALUE_PICKER,
    FONT_PAGE,
    EXIT_DIALOG,
    PREVIEW,
    PROGRAMMING_ERROR,
    CONFIRMATION,
    NO_MACRO_FILE_NOTICE,
    NOT_SAVED_NOTICE,
    DAMAGED_NOTICE,
};
constexpr const char* WAITING_NAMES[] = {
    "category menu",     "group menu",   "value picker",    "font page",        "exit dialog",    "preview",
    "programming error", "confirmation", "no-macro notice", "not-saved notice", "damaged notice",
};
constexpr int WAITING_KINDS = static_cast<int>(std::size(WAITING_NAMES));

Waiting waiting_in(const Screen& screen) {
    if (text_at(screen, 41, 6, 23) == "EXIT EDS SET-UP UTILITY") return Waiting::EXIT_DIALOG;
    if (error_dialog_shown(screen)) return Waiting::PROGRAMMING_ERROR;
    if (preview_shown(screen)) return Waiting::PREVIEW;
    const std::string notice = text_at(screen, 37, 5, 30);
    if (notice == "NO MACRO FILE DETECTED ON DISK") return Waiting::NO_MACRO_FILE_NOTICE;
    if (notice.starts_with("MACRO FILE NOT SAVED ON DISK")) return Waiting::NOT_SAVED_NOTICE;
    if (notice.starts_with("MACRO FILE IS DAMAGED")) return Waiting::DAMAGED_NOTICE;
    if (text_at(screen, 61, 9, 8) == "MACRO  #") return Waiting::CONFIRMATION;
    if (text_at(screen, 34, 5, 9) == "FONT MENU") return Waiting::FONT_PAGE;
    const Cell& corner = screen.at(55, 4);  // the right panel's box
    if (corner.code == GLYPH_TOP_LEFT && background_of(corner.attr) == COLOUR_LIGHT_GREY)
        return Waiting::VALUE_PICKER;
    if (background_of(screen.at(34, 5).attr) == COLOUR_LIGHT_GREY) return Waiting::GROUP_MENU;
    return Waiting::CATEGORY_MENU;
}

const char* name_of(Waiting waiting) {
    return WAITING_NAMES[static_cast<int>(waiting)];
}

// ---- input that ends ----

// One run through every kind of wait: menus, pickers, both font pages, the preview, the programming
// error (the first status is refused), a confirmation left with Esc, the three notices, the exit dialog.
Keys tour_through_every_wait() {
    Keys keys;
    keys.down().up().enter().down().enter().down().left().left();  // RAM USAGE to DOWNLOAD
    keys.down().enter().up().enter().down().left().left();         // a font from the second page
    keys.down(4).enter();                                          // SAVE
    keys.enter().key('x').enter().key('q').esc().enter();          // refused, then sent
    keys.down().enter().down(2).enter().esc();                     // MACRO #2 confirmation, Esc
    keys.down().enter().enter().esc();                             // MACRO #3 is a directory
    keys.down().enter().down(2).enter().enter().esc();             // MACRO #2 is short
    keys.enter().down(3).enter().enter().esc();                    // MACRO #5 is missing
    keys.enter().up(5).enter();                                    // NONE
    keys.left().down().enter().key('x').esc().enter().enter();     // EXIT, Esc, EXIT, Enter
    return keys;
}

class InputEnds : public ::testing::Test {
  protected:
    void SetUp() override {
        write_bytes(dir.file("MACRO2.ZBL"), counting_bytes(10));
        ASSERT_EQ(::mkdir(dir.file("MACRO3.ZBL").c_str(), 0755), 0);
    }

    TempDirectory dir;
    DirectoryMacroStore macros{dir.path()};
};

TEST_F(InputEnds, TheTourWaitsInEveryKindOfState) {
    const Keys tour = tour_through_every_wait();
    ScriptedDevice device(tour.codes());
    std::set<int> seen;
    device.on_wait([&](const Screen& screen) { seen.insert(static_cast<int>(waiting_in(screen))); });
    Console console(device);
    MainState state;
    RecordingPort port;
    port.statuses({0xD0, 0x90});

    EXPECT_EQ(run_eds_setup(console, state, port, macros), RunEnd::FINISHED);
    EXPECT_EQ(device.keys_read(), tour.size());
    for (int kind = 0; kind < WAITING_KINDS; ++kind) {
        EXPECT_EQ(seen.count(kind), 1u) << "the tour never waits in the " << WAITING_NAMES[kind];
    }
}

// Cut the tour after every key, the first code of an arrow included: the run ends at once through
// shutdown, with no key awaited after the one that found input gone.
TEST_F(InputEnds, AfterAnyKeyOfTheTourTheRunEndsWithoutWaitingAgain) {
    const Keys tour = tour_through_every_wait();
    for (std::size_t cut = 0; cut < tour.size(); ++cut) {
        const std::vector<int> keys(tour.codes().begin(), tour.codes().begin() + static_cast<long>(cut));
        ScriptedDevice device(keys);
        Waiting last = Waiting::CATEGORY_MENU;
        device.on_wait([&](const Screen& screen) {
            stop_if_spinning(device, keys.size(), "tour");
            last = waiting_in(screen);
        });
        Console console(device);
        MainState state;
        RecordingPort port;
        port.statuses({0xD0, 0x90});

        const RunEnd end = run_eds_setup(console, state, port, macros);

        const std::string where =
            "input ended after " + std::to_string(cut) + " key codes, in the " + name_of(last);
        EXPECT_EQ(end, RunEnd::INPUT_CLOSED) << where;
        EXPECT_EQ(device.waits(), static_cast<int>(cut) + 1) << where;
        EXPECT_TRUE(area_blank(console.screen(), 1, 1, SCREEN_COLUMNS, SCREEN_ROWS, COLOUR_BLACK))
            << where << ": the screen is not restored";
        EXPECT_EQ(console.cursor_shape(), CURSOR_NORMAL) << where;
        EXPECT_FALSE(port.is_open()) << where;
        EXPECT_EQ(port.opens(), port.closes()) << where;
    }
}

// ---- a disk that fills ----

struct DiskFault {
    std::string what;
    std::function<void(FailingFileOps&)> arrange;
};

std::vector<DiskFault> disk_faults() {
    std::vector<DiskFault> faults;
    for (std::size_t room = 0; room < COMMAND_STREAM_SIZE; ++room) {
        faults.push_back(
            {"the disk fills after " + std::to_string(room) + " bytes", [room](FailingFileOps& ops) {
                 ops.write_error = ENOSPC;
                 ops.write_limit = room;
             }});
    }
    faults.push_back(
        {"the flush finds the disk full", [](FailingFileOps& ops) { ops.fsync_error = ENOSPC; }});
    faults.push_back(
        {"the close finds the disk full", [](FailingFileOps& ops) { ops.close_error = ENOSPC; }});
    return faults;
}

// Screen (35, 13): where the not-saved notice gives the system's reason.
constexpr int REASON_COLUMN = 32 + NOT_SAVED_REASON_COLUMN - 1;
constexpr int REASON_ROW = 4 + NOT_SAVED_REASON_ROW - 1;

// Wherever the disk fills, the old MACRO1.ZBL stays whole and nothing else is left in the directory;
// once there is room again, the same macro is written and loads back.
TEST(DiskFills, TheOldMacroStaysWholeAndTheNextWriteSucceeds) {
    for (const DiskFault& fault : disk_faults()) {
        SCOPED_TRACE(fault.what);
        TempDirectory dir;
        const Bytes old = counting_bytes(35, 0xA0);
        write_bytes(dir.file("MACRO1.ZBL"), old);
        FailingFileOps ops;
        fault.arrange(ops);
        DirectoryMacroStore macros{dir.path(), ops};

        Keys keys;
        keys.enter().down().enter().down().left().left();   // RAM USAGE to DOWNLOAD, so the image differs
        keys.save().down().enter().down().enter().enter();  // PROGRAM MACRO #1
        const std::size_t at_notice = keys.size();
        keys.esc().enter().enter().enter();          // again, on MACRO #1
        keys.down().enter().down().enter().enter();  // LOAD MACRO #1
        keys.exit_from_save();
        ScriptedDevice device(keys.codes());
        const auto fds = open_descriptors();
        bool noticed = false;
        device.on_wait([&](const Screen& screen) {
            stop_if_spinning(device, keys.size(), fault.what.c_str());
            if (device.keys_read() != at_notice) return;
            noticed = true;
            EXPECT_EQ(waiting_in(screen), Waiting::NOT_SAVED_NOTICE) << dump(screen);
            EXPECT_EQ(text_at(screen, REASON_COLUMN, REASON_ROW, 23), "No space left on device");
            EXPECT_EQ(hex(read_bytes(dir.file("MACRO1.ZBL"))), hex(old));
            EXPECT_EQ(dir.names(), std::vector<std::string>{"MACRO1.ZBL"}) << "a temporary file was left";
            EXPECT_EQ(open_descriptors(), fds);
            ops.write_error = ops.fsync_error = ops.close_error = 0;  // room again
        });
        Console console(device);
        MainState state;
        RecordingPort port;

        EXPECT_EQ(run_eds_setup(console, state, port, macros), RunEnd::FINISHED);
        EXPECT_TRUE(noticed);
        EXPECT_EQ(device.bells(), 1);
        CommandStream written = COMMAND_STREAM_TEMPLATE;
        fill_command_stream(written, encode_eds(state.settings));
        ASSERT_EQ(written[8], 0x40) << "DOWNLOAD is in the image";
        EXPECT_EQ(hex(read_bytes(dir.file("MACRO1.ZBL"))), hex(bytes_of(written)));
        EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(bytes_of(written))) << "and loads back";
        EXPECT_EQ(dir.names(), std::vector<std::string>{"MACRO1.ZBL"});
        EXPECT_EQ(open_descriptors(), fds);
    }
}

// ---- a printer that goes away after its status check ----

// Passes everything to a real port, and runs `vanish` once, right after the first status read.
class VanishingPort final : public PrinterPort {
  public:
    VanishingPort(std::unique_ptr<PrinterPort> inner, std::function<void()> vanish)
        : inner_(std::move(inner)), vanish_(std::move(vanish)) {}
    PortResult open_port() override { return inner_->open_port(); }
    PortStatus read_printer_status() override {
        PortStatus status = inner_->read_printer_status();
        if (vanish_) {
            std::function<void()> once = std::move(vanish_);
            vanish_ = nullptr;
            once();
        }
        return status;
    }
    ByteResult print_byte(uint8_t byte) override { return inner_->print_byte(byte); }
    PortResult finish_sending() override { return inner_->finish_sending(); }
    void close_port() override { inner_->close_port(); }

  private:
    std::unique_ptr<PrinterPort> inner_;
    std::function<void()> vanish_;
};

// A listener on 127.0.0.1. Connections wait in its queue until the test takes them.
class Listener {
  public:
    Listener() { fd_ = listen_on_loopback(8, port_); }
    ~Listener() { close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    std::string target() const { return "socket://127.0.0.1:" + std::to_string(port_); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The next connection, or -1 when none comes within a few seconds.
    int take() const {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, 5000) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // Everything the next connection carries up to its end.
    Bytes receive() const {
        Bytes bytes;
        const int connection = take();
        if (connection < 0) return bytes;
        receive_to_end(connection, bytes, 5000);
        return bytes;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Closes a connection with a reset rather than an orderly end.
void reset_connection(int fd) {
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// RLIMIT_FSIZE for this process while it lives, with SIGXFSZ ignored so that a write past it fails
// with EFBIG instead of ending the process: a file target on a disk that is full.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(off_t size) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &saved_action_);
        const rlimit limit{static_cast<rlim_t>(size), saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &saved_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    struct sigaction saved_action_ {};
};

constexpr EdsImage DEFAULT_IMAGE{};

// A whole run to PROGRAM EDS: Enter at the preview, and at each error dialog Esc and Enter again, for
// `attempts` attempts; when the last one fails too, Esc twice back to the save menu. Then EXIT.
struct PrinterRun {
    std::vector<std::string> reasons;  // of each error dialog, in order
    int bells = 0;
    RunEnd end = RunEnd::INPUT_CLOSED;
    bool descriptors_kept = true;      // the same descriptors open at every key wait
    bool back_on_program_eds = false;  // the save menu after the last attempt
};

PrinterRun run_attempts(PrinterPort& port, int attempts, bool last_sent,
                        const std::function<void(int)>& at_error = {}) {
    Keys keys;
    keys.save().enter().enter();
    for (int i = 1; i < attempts; ++i) keys.esc().enter();
    if (!last_sent) keys.esc().esc();
    const std::size_t after_last = keys.size();
    keys.exit_from_save();
    PrinterRun run;
    ScriptedDevice device(keys.codes());
    TempDirectory dir;
    DirectoryMacroStore macros{dir.path()};
    const auto fds = open_descriptors();
    device.on_wait([&](const Screen& screen) {
        stop_if_spinning(device, keys.size(), "printer run");
        if (open_descriptors() != fds) run.descriptors_kept = false;
        if (waiting_in(screen) == Waiting::PROGRAMMING_ERROR) {
            run.reasons.push_back(error_reason_on(screen));
            if (at_error) at_error(static_cast<int>(run.reasons.size()));
        }
        if (device.keys_read() == after_last) {
            run.back_on_program_eds =
                text_at(screen, 34, 5, 9) == "SAVE MENU" && attr_at(screen, 34, 7) == 0x0F;
        }
    });
    Console console(device);
    MainState state;
    run.end = run_eds_setup(console, state, port, macros);
    run.bells = device.bells();
    return run;
}

// Either way the stream stopped: at a byte, or before it had drained.
bool stream_stopped(const std::string& reason) {
    return reason.starts_with("stopped after ") || reason.starts_with("sent, not drained: ");
}

TEST(PrinterVanishes, APrintServerThatResetsTheConnectionGetsTheWholeStreamOnTheRetry) {
    const DefaultSigpipe sigpipe;
    Listener server;
    ASSERT_NE(server.port(), 0);
    int taken = -1;
    VanishingPort port(make_printer_port(server.target(), SHORT_TIMEOUTS), [&] {
        taken = server.take();
        reset_connection(taken);
    });

    const PrinterRun run = run_attempts(port, 2, true);

    ASSERT_GE(taken, 0) << "the first attempt never connected";
    ASSERT_EQ(run.reasons.size(), 1u);
    EXPECT_TRUE(stream_stopped(run.reasons[0])) << run.reasons[0];
    EXPECT_NE(run.reasons[0].find("Connection reset by peer"), std::string::npos) << run.reasons[0];
    EXPECT_EQ(run.bells, 1);
    EXPECT_EQ(run.end, RunEnd::FINISHED);
    EXPECT_TRUE(run.back_on_program_eds);
    EXPECT_TRUE(run.descriptors_kept);
    EXPECT_TRUE(same_bytes(server.receive(), command_stream_for(DEFAULT_IMAGE)));
}

TEST(PrinterVanishes, APrintServerThatGoesAwayIsReportedOnEveryAttempt) {
    const DefaultSigpipe sigpipe;
    Listener server;
    ASSERT_NE(server.port(), 0);
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    VanishingPort port(make_printer_port(server.target(), SHORT_TIMEOUTS), [&] {
        ::close(server.take());
        server.close();
    });

    const PrinterRun run = run_attempts(port, 2, false);

    ASSERT_EQ(run.reasons.size(), 2u);
    EXPECT_TRUE(stream_stopped(run.reasons[0])) << run.reasons[0];
    EXPECT_EQ(run.reasons[1], name + ": Connection refused");
    EXPECT_EQ(run.bells, 2);
    EXPECT_EQ(run.end, RunEnd::FINISHED);
    EXPECT_TRUE(run.back_on_program_eds);
}

TEST(PrinterVanishes, AFileTargetOnAFullDiskKeepsWhatWasWrittenAndTheRetryAppendsTheStream) {
    TempDirectory dir;
    const std::string path = dir.file("capture.prn");
    write_bytes(path, Bytes{'b', 'e', 'f', 'o', 'r', 'e'});
    std::unique_ptr<FileSizeLimit> full;
    VanishingPort port(make_printer_port("file:" + path, SHORT_TIMEOUTS),
                       [&] { full = std::make_unique<FileSizeLimit>(6 + 12); });

    const PrinterRun run = run_attempts(port, 2, true, [&](int) { full.reset(); });

    ASSERT_EQ(run.reasons.size(), 1u);
    EXPECT_EQ(run.reasons[0], "stopped after 12 of 35 bytes: File too large");
    EXPECT_EQ(run.bells, 1);
    EXPECT_EQ(run.end, RunEnd::FINISHED);
    EXPECT_TRUE(run.back_on_program_eds);
    EXPECT_TRUE(run.descriptors_kept);
    const CommandStream stream = command_stream_for(DEFAULT_IMAGE);
    Bytes want{'b', 'e', 'f', 'o', 'r', 'e'};
    want.insert(want.end(), stream.begin(), stream.begin() + 12);
    want.insert(want.end(), stream.begin(), stream.end());
    EXPECT_TRUE(same_bytes(read_bytes(path), want));
}

TEST(PrinterVanishes, ADeviceWhoseReaderGoesAwayIsReachedAgainOnceItIsBack) {
    const DefaultSigpipe sigpipe;
    TempDirectory dir;
    const std::string path = dir.file("printer");
    ASSERT_TRUE(make_fifo(path));
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    VanishingPort port(make_printer_port(path, SHORT_TIMEOUTS), [&] {
        ::close(reader);
        reader = -1;
    });

    // At the second error dialog the reader is back, so the third attempt goes through.
    const PrinterRun run = run_attempts(port, 3, true, [&](int error) {
        if (error == 2) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });

    ASSERT_EQ(run.reasons.size(), 2u);
    EXPECT_EQ(run.reasons[0], "stopped after 0 of 35 bytes: Broken pipe");
    // The path is long enough to be cut where the dialog wraps it; its cause is whole.
    EXPECT_TRUE(run.reasons[1].starts_with(dir.path())) << run.reasons[1];
    EXPECT_TRUE(run.reasons[1].ends_with(": No such device or address")) << run.reasons[1];
    EXPECT_EQ(run.bells, 2);
    EXPECT_EQ(run.end, RunEnd::FINISHED);
    EXPECT_TRUE(run.back_on_program_eds);
    ASSERT_GE(reader, 0);
    Bytes got(64);
    const ssize_t length = ::read(reader, got.data(), got.size());
    got.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    EXPECT_TRUE(same_bytes(got, command_stream_for(DEFAULT_IMAGE)));
    ::close(reader);
}

// A port that refuses at one point of the attempt twice, then takes everything: each refusal has its
// dialog and bell, and the attempt after it starts the stream afresh.
TEST(PrinterVanishes, APortThatFailsTwiceAtAnyPointGetsTheWholeStreamOnTheThirdAttempt) {
    struct Point {
        const char* what;
        std::function<void(RecordingPort&)> arrange;
        std::size_t taken;  // bytes of each refused attempt
    };
    const Point points[] = {
        {"open", [](RecordingPort& p) { p.fail_opens(2, "gone"); }, 0},
        {"status",
         [](RecordingPort& p) {
             p.statuses({0x10, 0xD0, 0x90});
         },
         0},
        {"first byte", [](RecordingPort& p) { p.stop_after(0, "gone", 2); }, 0},
        {"middle byte", [](RecordingPort& p) { p.stop_after(17, "gone", 2); }, 17},
        {"last byte", [](RecordingPort& p) { p.stop_after(34, "gone", 2); }, 34},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.what);
        RecordingPort port;
        point.arrange(port);

        const PrinterRun run = run_attempts(port, 3, true);

        EXPECT_EQ(run.reasons.size(), 2u);
        EXPECT_EQ(run.bells, 2);
        EXPECT_EQ(run.end, RunEnd::FINISHED);
        EXPECT_TRUE(run.back_on_program_eds);
        EXPECT_EQ(port.opens(), 3);
        EXPECT_EQ(port.closes(), 3);
        EXPECT_EQ(port.misuse(), 0);
        const CommandStream stream = command_stream_for(DEFAULT_IMAGE);
        ASSERT_FALSE(port.attempts().empty());
        for (std::size_t i = 0; i + 1 < port.attempts().size(); ++i) {
            EXPECT_TRUE(same_bytes(port.attempts()[i], std::span(stream).first(point.taken)))
                << "attempt " << i;
        }
        EXPECT_TRUE(same_bytes(port.attempts().back(), stream));
    }
}

// ---- descriptors ----

struct TargetCase {
    const char* what;
    std::function<std::string(const TempDirectory&, Listener&)> target;
    bool reached;
};

// Across printer attempts to every kind of target, and every kind of macro file access, the process
// holds exactly the descriptors it held before the run, at every key wait.
TEST(Descriptors, NoneIsLeftOpenBetweenPrinterAttemptsAndMacroFiles) {
    const TargetCase cases[] = {
        {"file", [](const TempDirectory& d, Listener&) { return "file:" + d.file("capture.prn"); }, true},
        {"print server", [](const TempDirectory&, Listener& l) { return l.target(); }, true},
        {"print server gone",
         [](const TempDirectory&, Listener& l) {
             const std::string target = l.target();
             l.close();
             return target;
         },
         false},
        {"character device", [](const TempDirectory&, Listener&) { return std::string("/dev/null"); }, true},
        {"missing device", [](const TempDirectory& d, Listener&) { return d.file("lp9"); }, false},
        {"FIFO without a reader",
         [](const TempDirectory& d, Listener&) {
             make_fifo(d.file("fifo"));
             return d.file("fifo");
         },
         false},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        Listener listener;
        const std::unique_ptr<PrinterPort> port = make_printer_port(c.target(dir, listener), SHORT_TIMEOUTS);
        ::mkdir(dir.file("MACRO3.ZBL").c_str(), 0755);
        make_fifo(dir.file("MACRO4.ZBL"));
        write_bytes(dir.file("macro5.zbl"), counting_bytes(35));
        DirectoryMacroStore macros{dir.path()};

        Keys keys;
        keys.save();
        for (int attempt = 0; attempt < 2; ++attempt) {
            keys.enter().enter();
            if (!c.reached) keys.esc().esc();
        }
        keys.down().enter().down().enter().enter();       // PROGRAM MACRO #1
        keys.down().enter().down().enter().enter();       // LOAD MACRO #1
        keys.enter().down().enter().enter().esc();        // LOAD MACRO #2: missing
        keys.enter().down(2).enter().enter().esc();       // LOAD MACRO #4: a FIFO
        keys.enter().down().enter().enter();              // LOAD MACRO #5: lower-case name
        keys.up().enter().down(2).enter().enter().esc();  // PROGRAM MACRO #3: a directory
        keys.exit_from_save();
        ScriptedDevice device(keys.codes());
        const auto fds = open_descriptors();
        int leaks = 0;
        device.on_wait([&](const Screen& screen) {
            stop_if_spinning(device, keys.size(), c.what);
            if (open_descriptors() != fds) {
                ++leaks;
                ADD_FAILURE() << "descriptors differ after " << device.keys_read() << " keys, in the "
                              << name_of(waiting_in(screen));
            }
        });
        Console console(device);
        MainState state;

        EXPECT_EQ(run_eds_setup(console, state, *port, macros), RunEnd::FINISHED);
        EXPECT_EQ(leaks, 0);
        EXPECT_EQ(device.bells(), 3 + (c.reached ? 0 : 2)) << "every notice and error dialog was reached";
        EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(counting_bytes(35)));
        EXPECT_EQ(open_descriptors(), fds);
    }
}

}  // namespace
