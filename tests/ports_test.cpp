// The printer ports: status mappings, target parsing, and the real targets on this machine
// (TCP on 127.0.0.1, files, FIFOs, a pseudo-terminal, missing devices), with nothing left open.
#include "printer/ports/ports.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "printer/command_stream.hpp"
#include "printer/port.hpp"
#include "printer/printer_attempt.hpp"
#include "support/loopback.hpp"
#include "support/preview_screen.hpp"
#include "support/program_run.hpp"
#include "support/stalled_targets.hpp"
#include "support/stream_bytes.hpp"
#include "support/temp_files.hpp"

namespace {

using namespace std::chrono_literals;

// Tests the printer ports from their pure conversions up to whole printing attempts. The table
// tests turn raw statuses, file modes and target texts into results without opening anything. The
// others build a port with make_printer_port and pass it to program_printer, drive program_eds
// with scripted keys where the error dialog matters, or call the port directly, and where data
// arrives they compare it with command_stream_for. Many count the open descriptors around an
// attempt, so whatever the test itself holds open must be opened before the first count and stay
// open until the last.
constexpr EdsImage IMAGE{0xC8, 0x40, 0x70, 0x90, 0xE0};
// Short enough that a test never waits long for a printer that has stopped.
constexpr PortTimeouts SHORT_TIMEOUTS{100ms, 2000ms, 1000ms};

// Reads what is in a non-blocking descriptor now.
Bytes read_available(int fd) {
    Bytes bytes;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// ---- status mappings, device kinds, targets ----

struct StatusMapping {
    int raw;
    uint8_t bios;
    bool accepted;
};

// The expected byte is the raw one with 0x40 and 0x08 flipped and the three low bits dropped: 0xDF
// ^ 0x48 = 0x97, and 0x97 & 0xF8 = 0x90. It is accepted when 0x80 is set and 0x40 is clear, which
// is why the out-of-paper and fault rows still pass.
TEST(LpStatus, RawRegisterInTheBiosSense) {
    // nAck (0x40) and nFault (0x08) are active low in the register, BUSY (0x80) already inverted.
    constexpr StatusMapping cases[] = {
        {0xDF, 0x90, true},   // idle, selected
        {0x5F, 0x10, false},  // busy
        {0x9F, 0xD0, false},  // acknowledging
        {0xFF, 0xB0, true},   // out of paper: only bits 7 and 6 count
        {0xD7, 0x98, true},   // fault
        {0x48, 0x00, false},  // nothing there
        {0xDB, 0x90, true},   // the three low bits never show
    };
    for (const StatusMapping& c : cases) {
        EXPECT_EQ(hex_byte(bios_status_from_lp(c.raw)), hex_byte(c.bios)) << "raw " << hex_byte(c.raw);
        EXPECT_EQ(status_accepted(bios_status_from_lp(c.raw)), c.accepted) << "raw " << hex_byte(c.raw);
    }
}

// Bits 0x20 and 0x10 carry over, 0x08 is inverted, and 0x80 is set only when the printer is
// selected, has paper and reports no error. So 0x18 gives 0x90, while 0x38 keeps 0x30 and loses
// 0x80. Unlike the raw register above, being out of paper therefore refuses the printer.
TEST(UsbLpStatus, PortStatusInTheBiosSense) {
    // USB: paper empty 0x20, selected 0x10, not error 0x08.
    constexpr StatusMapping cases[] = {
        {0x18, 0x90, true},   // selected, no error: not busy
        {0x38, 0x30, false},  // out of paper: busy
        {0x10, 0x18, false},  // error
        {0x08, 0x00, false},  // not selected
        {0x00, 0x08, false},  // nothing at all
        {0x30, 0x38, false},  // out of paper and error
        {0xDF, 0x90, true},   // bits the class does not define are ignored
    };
    for (const StatusMapping& c : cases) {
        EXPECT_EQ(hex_byte(bios_status_from_usb_lp(c.raw)), hex_byte(c.bios)) << "raw " << hex_byte(c.raw);
        EXPECT_EQ(status_accepted(bios_status_from_usb_lp(c.raw)), c.accepted) << "raw " << hex_byte(c.raw);
    }
    // Goes through all byte values: the acknowledge bit and the three low bits must stay clear
    // whatever comes in, since the USB status has no source for them.
    for (int raw = 0; raw < 256; ++raw) {
        const uint8_t bios = bios_status_from_usb_lp(raw);
        EXPECT_EQ(bios & (STATUS_ACKNOWLEDGE | 0x07), 0)
            << "raw " << hex_byte(raw) << " gave " << hex_byte(bios);
        EXPECT_EQ(bios & 0x30, raw & 0x30) << "raw " << hex_byte(raw);
    }
}

// The major number counts for character devices alone: a block device with major 6 is still
// unsupported. A FIFO counts as another device, which lets the tests further down use pipes as
// printers.
TEST(DeviceKind, FromFileTypeAndMajor) {
    struct Case {
        mode_t mode;
        unsigned major;
        DeviceKind kind;
    };
    constexpr Case cases[] = {
        {S_IFCHR | 0660, 6, DeviceKind::PARALLEL_LP},  {S_IFCHR | 0660, 180, DeviceKind::USB_LP},
        {S_IFCHR | 0660, 4, DeviceKind::OTHER_DEVICE}, {S_IFCHR | 0666, 1, DeviceKind::OTHER_DEVICE},
        {S_IFIFO | 0600, 0, DeviceKind::OTHER_DEVICE}, {S_IFREG | 0644, 0, DeviceKind::UNSUPPORTED},
        {S_IFDIR | 0755, 0, DeviceKind::UNSUPPORTED},  {S_IFBLK | 0660, 6, DeviceKind::UNSUPPORTED},
        {S_IFSOCK | 0755, 0, DeviceKind::UNSUPPORTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(device_kind_of(c.mode, c.major)), static_cast<int>(c.kind))
            << "mode " << std::oct << c.mode << std::dec << " major " << c.major;
    }
}

// Without a port the text gets 9100, and a given port must lie in 1 to 65535 and comes back
// without leading zeros ("007" gives "7"). A bare "::1" is taken whole as the host, so an IPv6
// address needs brackets to carry a port. The 20-digit number must be refused and not wrap round
// into the range.
TEST(SocketTargetText, HostAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        const char* port;
    };
    constexpr Case cases[] = {
        {"printer.local", true, "printer.local", "9100"},
        {"10.0.0.5:9101", true, "10.0.0.5", "9101"},
        {"[::1]:631", true, "::1", "631"},
        {"[fe80::1]", true, "fe80::1", "9100"},
        {"::1", true, "::1", "9100"},
        {"host:65535", true, "host", "65535"},
        {"host:007", true, "host", "7"},
        {"", false, "", ""},
        {":9100", false, "", ""},
        {"host:", false, "", ""},
        {"host:0", false, "", ""},
        {"host:65536", false, "", ""},
        {"host:99999999999999999999", false, "", ""},
        {"host:91x", false, "", ""},
        {"[::1", false, "", ""},
        {"[::1]9100", false, "", ""},
        {"[]:9100", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<SocketTarget> target = parse_socket_target(c.text, error);
        // Stops the test on a mismatch, because the checks below dereference target.
        ASSERT_EQ(target.has_value(), c.ok) << "\"" << c.text << "\" " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << "\"" << c.text << "\"";
            continue;
        }
        EXPECT_EQ(target->host, c.host) << "\"" << c.text << "\"";
        EXPECT_EQ(target->port, c.port) << "\"" << c.text << "\"";
    }
}

TEST(MakePrinterPort, UnusableTargetsFailEveryAttemptWithTheirReason) {
    struct Case {
        const char* target;
        const char* reason;
    };
    constexpr Case cases[] = {
        {"", "no printer port given"},
        {"file:", "file: needs a path"},
        {"socket://", "socket://: no host"},
        {"socket://host:x", "socket://host:x: bad port \"x\""},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<PrinterPort> port = make_printer_port(c.target, SHORT_TIMEOUTS);
        // A port object comes back even for a target that cannot work. The second attempt shows
        // that the reason is kept and not used up by the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const ProgramOutcome outcome = program_printer(*port, IMAGE);
            EXPECT_EQ(outcome.result, ProgramResult::NOT_READY) << "\"" << c.target << "\"";
            EXPECT_EQ(outcome.reason, c.reason) << "\"" << c.target << "\"";
        }
    }
}

// ---- socket:// ----

// A print server on 127.0.0.1 that takes one connection and keeps what it receives until EOF.
class PrintServer {
  public:
    // The port number comes back through port_; the tests take a 0 there to mean that the listener
    // could not be set up.
    PrintServer() { fd_ = listen_on_loopback(4, port_); }
    ~PrintServer() {
        // The thread uses fd_, so it must have ended before the descriptor is closed. Destroying a
        // thread that is still joinable would also end the process.
        if (receiver_.joinable()) receiver_.join();
        ::close(fd_);
    }
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    int port() const { return port_; }
    std::string target() const { return "socket://127.0.0.1:" + std::to_string(port_); }

    // Call this once per server, since assigning to a thread that is still joinable ends the
    // process. The limit on the poll lets the thread finish, and so the join return, even when no
    // client connects.
    void receive_one() {
        receiver_ = std::thread([this] {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 10'000) != 1) return;
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            receive_to_end(connection, received_, 10'000);
        });
    }
    // After the connection has ended.
    Bytes received() {
        // The thread writes received_ without a lock, so joining it is what makes the bytes
        // complete and readable here. A later call finds nothing to join and returns the same
        // bytes.
        if (receiver_.joinable()) receiver_.join();
        return received_;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread receiver_;
    Bytes received_;
};

TEST(SocketPort, PrintServerReceivesTheStream) {
    PrintServer server;
    ASSERT_NE(server.port(), 0);
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::unique_ptr<PrinterPort> port = make_printer_port(server.target(), SHORT_TIMEOUTS);
    server.receive_one();
    const ProgramOutcome outcome = program_printer(*port, IMAGE);
    EXPECT_TRUE(outcome.sent()) << outcome.reason;
    // received() waits for the server's thread, so this check has to come before the descriptor
    // count; the accepted connection might otherwise still be open.
    EXPECT_TRUE(same_bytes(server.received(), command_stream_for(IMAGE)));
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

TEST(SocketPort, RefusedConnectionShowsTheErrorDialogWithItsReason) {
    // A port that was just free and has no listener: the connection is refused.
    int port_number = 0;
    {
        // The inner scope closes the listener again and leaves just its number. No receiver was
        // started, so the destructor has no thread to wait for.
        PrintServer closed;
        port_number = closed.port();
    }
    ASSERT_NE(port_number, 0);
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::string target = "socket://127.0.0.1:" + std::to_string(port_number);
    const std::unique_ptr<PrinterPort> port = make_printer_port(target, SHORT_TIMEOUTS);
    ScriptedDevice device;
    // Enter starts the attempt, the first Esc answers the error dialog and the second leaves. That
    // makes three waits for a key, with the dialog on screen at the second, waits[1].
    device.enter().esc().esc();
    const ProgramRun run = run_program_eds(*port, IMAGE, device);

    EXPECT_EQ(run.result, MENU_BACK);
    ASSERT_EQ(run.waits.size(), 3u);
    EXPECT_TRUE(error_dialog_shown(run.waits[1].screen)) << dump(run.waits[1].screen);
    EXPECT_EQ(run.waits[1].bells, 1);
    const std::string reason = "127.0.0.1:" + std::to_string(port_number) + ": Connection refused";
    EXPECT_EQ(error_reason_on(run.waits[1].screen), reason);
    // A further attempt on the same port must fail with the same text that the dialog showed.
    EXPECT_EQ(program_printer(*port, IMAGE).reason, reason);
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

TEST(SocketPort, UnansweredConnectGivesUpAtTheConnectTimeout) {
    const UnansweredListener listener;
    ASSERT_TRUE(listener.ready());
    const int fds_before = static_cast<int>(open_descriptors().size());
    PortTimeouts timeouts = SHORT_TIMEOUTS;
    // Only the connect limit is changed, so a give-up here comes from that limit. The attempt runs
    // in its own thread so that the 20 s wait can report a connect that hangs.
    timeouts.connect = 200ms;
    const std::unique_ptr<PrinterPort> port = make_printer_port(listener.target(), timeouts);
    auto attempt = std::async(std::launch::async, [&] { return program_printer(*port, IMAGE); });
    ASSERT_EQ(attempt.wait_for(20s), std::future_status::ready) << "the connect was not given up";
    const ProgramOutcome outcome = attempt.get();
    EXPECT_EQ(outcome.result, ProgramResult::NOT_READY);
    EXPECT_EQ(outcome.reason, "127.0.0.1:" + std::to_string(listener.port()) + ": timed out");
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

// ---- file: ----

TEST(FilePort, AppendsTheStreamOnEveryAttempt) {
    TempDirectory dir;
    const std::string path = dir.file("capture.prn");
    { std::ofstream(path, std::ios::binary) << "before"; }
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::unique_ptr<PrinterPort> port = make_printer_port("file:" + path, SHORT_TIMEOUTS);
    EXPECT_TRUE(program_printer(*port, IMAGE).sent());
    // A default image must give the template unchanged, so the file ends up as "before", the
    // stream for IMAGE and then the template. A port that truncated the file or wrote from its
    // start would lose the earlier parts.
    EXPECT_TRUE(program_printer(*port, EdsImage{}).sent());
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);

    Bytes want{'b', 'e', 'f', 'o', 'r', 'e'};
    const CommandStream first = command_stream_for(IMAGE);
    want.insert(want.end(), first.begin(), first.end());
    want.insert(want.end(), COMMAND_STREAM_TEMPLATE.begin(), COMMAND_STREAM_TEMPLATE.end());
    EXPECT_TRUE(same_bytes(read_bytes(path), want));
}

TEST(FilePort, CreatesAMissingFile) {
    TempDirectory dir;
    const std::string path = dir.file("new.prn");
    const std::unique_ptr<PrinterPort> port = make_printer_port("file:" + path, SHORT_TIMEOUTS);
    EXPECT_TRUE(program_printer(*port, IMAGE).sent());
    EXPECT_TRUE(same_bytes(read_bytes(path), command_stream_for(IMAGE)));
}

TEST(FilePort, RefusesAnythingButARegularFile) {
    TempDirectory dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With a reader present the FIFO can be opened for writing, so the refusal must come from the
    // file type and not from a failed open. O_NONBLOCK lets this open return although no writer
    // exists yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string directory = dir.file("sub");
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    const std::string missing_parent = dir.file("none/x.prn");

    const int fds_before = static_cast<int>(open_descriptors().size());
    for (const std::string& path : {fifo, directory, std::string("/dev/null")}) {
        const std::unique_ptr<PrinterPort> port = make_printer_port("file:" + path, SHORT_TIMEOUTS);
        const ProgramOutcome outcome = program_printer(*port, IMAGE);
        EXPECT_EQ(outcome.result, ProgramResult::NOT_READY) << path;
        EXPECT_EQ(outcome.reason, path + ": not a regular file");
    }
    // The port creates a missing file but not a missing directory, so the system's own error text
    // comes through.
    const std::unique_ptr<PrinterPort> port = make_printer_port("file:" + missing_parent, SHORT_TIMEOUTS);
    EXPECT_EQ(program_printer(*port, IMAGE).reason, missing_parent + ": No such file or directory");
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
    EXPECT_TRUE(read_available(reader).empty()) << "nothing reached the FIFO";
    ::close(reader);
}

// ---- device paths ----

TEST(DevicePort, MissingDeviceShowsTheErrorDialogWithItsReason) {
    TempDirectory dir;
    const std::string path = dir.file("lp9");
    const int fds_before = static_cast<int>(open_descriptors().size());
    // A path without the "file:" prefix means a device, and such a path is not created when
    // missing, unlike a capture file.
    const std::unique_ptr<PrinterPort> port = make_printer_port(path, SHORT_TIMEOUTS);
    ScriptedDevice device;
    device.enter().esc().esc();
    const ProgramRun run = run_program_eds(*port, IMAGE, device);

    EXPECT_EQ(run.result, MENU_BACK);
    ASSERT_EQ(run.waits.size(), 3u);
    EXPECT_TRUE(error_dialog_shown(run.waits[1].screen)) << dump(run.waits[1].screen);
    EXPECT_EQ(run.waits[1].bells, 1);
    const std::string reason = path + ": No such file or directory";
    EXPECT_EQ(error_reason_on(run.waits[1].screen), reason);
    EXPECT_EQ(program_printer(*port, IMAGE).reason, reason);
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

TEST(DevicePort, RegularFileIsNotAPrinterDevice) {
    TempDirectory dir;
    const std::string path = dir.file("plain");
    { std::ofstream(path) << "x"; }
    // The same file would be appended to under "file:"; as a plain path it must be refused before
    // a byte is written.
    const std::unique_ptr<PrinterPort> port = make_printer_port(path, SHORT_TIMEOUTS);
    const int fds_before = static_cast<int>(open_descriptors().size());
    EXPECT_EQ(program_printer(*port, IMAGE).reason, path + ": not a character device");
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
    EXPECT_TRUE(same_bytes(read_bytes(path), Bytes{'x'})) << "nothing written to it";
}

TEST(DevicePort, OtherCharacterDeviceIsReadyAndTakesTheStream) {
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::unique_ptr<PrinterPort> port = make_printer_port("/dev/null", SHORT_TIMEOUTS);
    const ProgramOutcome outcome = program_printer(*port, IMAGE);
    EXPECT_TRUE(outcome.sent()) << outcome.reason;
    // /dev/null has major 1 and so counts as another device, not as one of the two printer kinds.
    // The port reports the ready status for it.
    EXPECT_EQ(outcome.status, STATUS_NOT_BUSY | STATUS_SELECTED);
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

TEST(DevicePort, TerminalLineGetsEveryByteUnchangedAndKeepsItsSettings) {
    // A pseudo-terminal stands in for a serial printer. Values that a cooked line would change
    // (newline to CR LF, CR to newline) must arrive as they are.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string line = ::ptsname(master);
    // Held open so that the line and its settings outlive the port's close.
    const int keeper = ::open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(keeper, &before), 0);
    // Without output processing at the start, the bytes would arrive unchanged even if the port
    // never switched it off, and the test would prove nothing.
    ASSERT_NE(before.c_oflag & OPOST, 0u) << "the line starts cooked";
    // read_available needs the master side non-blocking.
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);

    const EdsImage image{0x0A, 0x0D, 0x09, 0x0A, 0x7F};
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::unique_ptr<PrinterPort> port = make_printer_port(line, SHORT_TIMEOUTS);
    const ProgramOutcome outcome = program_printer(*port, image);
    EXPECT_TRUE(outcome.sent()) << outcome.reason;
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
    EXPECT_TRUE(same_bytes(read_available(master), command_stream_for(image)));

    // Read through keeper after the port has closed the line: the mode flags must be back as they
    // were, although the stream had to go out unprocessed.
    termios after{};
    ASSERT_EQ(::tcgetattr(keeper, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    ::close(keeper);
    ::close(master);
}

TEST(DevicePort, PrinterThatStopsHalfWayGivesTheDialogAndTheRetrySendsEverything) {
    StalledPipe pipe(12);
    ASSERT_TRUE(pipe.ready());
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::unique_ptr<PrinterPort> port = make_printer_port(pipe.path(), SHORT_TIMEOUTS);

    // At the error dialog the reader starts reading again: what it finds is the junk and 12 bytes.
    Bytes drained;
    ScriptedDevice device;
    // Enter starts the attempt that stalls, Esc closes the error dialog and the second Enter tries
    // again. The retry succeeds, so program_eds returns without asking for a fourth key.
    device.enter().esc().enter();
    int waits = 0;
    std::vector<Screen> screens;
    device.on_wait([&](const Screen& screen) {
        screens.push_back(screen);
        // The second wait is the one at the dialog. Emptying the pipe there, before the retry,
        // gives the next attempt room for all 35 bytes.
        if (++waits == 2) drained = read_available(pipe.reader());
    });
    Console console(device);
    const RowCode result = program_eds(console, *port, IMAGE);

    EXPECT_EQ(result, MENU_BACK);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_TRUE(error_dialog_shown(screens[1])) << dump(screens[1]);
    EXPECT_EQ(device.bells(), 1);
    const std::string reason = "stopped after 12 of 35 bytes: timed out";
    EXPECT_EQ(error_reason_on(screens[1]), reason);
    const CommandStream stream = command_stream_for(IMAGE);
    // Taking the last 12 of fewer than 12 bytes would be undefined behaviour, so the test stops
    // first. The junk that filled the pipe lies in front of them.
    ASSERT_GE(drained.size(), 12u);
    EXPECT_TRUE(same_bytes(std::span(drained).last(12), std::span(stream).first(12)));
    EXPECT_TRUE(same_bytes(read_available(pipe.reader()), stream)) << "the retry sends all 35 from the first";
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

TEST(DevicePort, StreamTimeoutCapsTheWaitForOneByte) {
    StalledPipe pipe(0);
    ASSERT_TRUE(pipe.ready());
    PortTimeouts timeouts = SHORT_TIMEOUTS;
    // With 60 s for a byte and 100 ms for the stream, the attempt can end within the 20 s guard
    // only if the wait for a byte is cut to what the stream has left.
    timeouts.byte = 60s;
    timeouts.stream = 100ms;
    const std::unique_ptr<PrinterPort> port = make_printer_port(pipe.path(), timeouts);
    auto attempt = std::async(std::launch::async, [&] { return program_printer(*port, IMAGE); });
    ASSERT_EQ(attempt.wait_for(20s), std::future_status::ready)
        << "the byte wait ran past the stream time-out";
    const ProgramOutcome outcome = attempt.get();
    EXPECT_EQ(outcome.result, ProgramResult::STOPPED);
    EXPECT_EQ(outcome.reason, "stopped after 0 of 35 bytes: timed out");
}

TEST(DevicePort, ReaderThatGoesAwayStopsTheStreamWithoutEndingTheProcess) {
    const DefaultSigpipe sigpipe;
    // Room for 4096 bytes means that the first byte is taken at once and that the later refusal
    // cannot come from a full pipe.
    StalledPipe pipe(4096);
    ASSERT_TRUE(pipe.ready());
    const int fds_before = static_cast<int>(open_descriptors().size());
    const std::unique_ptr<PrinterPort> port = make_printer_port(pipe.path(), SHORT_TIMEOUTS);
    // The port is driven by hand here, because the reader has to go away between two bytes, which
    // program_printer gives no chance to do.
    ASSERT_TRUE(port->open_port().ok);
    EXPECT_TRUE(port->print_byte(0x1B).taken);
    pipe.close_reader();
    // Writing to a pipe that has no reader raises SIGPIPE, whose default action ends the process.
    // The port has to keep that from happening and report the failed write as a refused byte.
    const ByteResult refused = port->print_byte(0x1A);
    EXPECT_FALSE(refused.taken);
    EXPECT_EQ(refused.reason, "Broken pipe");
    port->close_port();
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before - 1)
        << "only the test's reader was closed";
}

TEST(DevicePort, FifoWithoutAReaderIsNotReached) {
    TempDirectory dir;
    const std::string path = dir.file("nobody");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int fds_before = static_cast<int>(open_descriptors().size());
    // A non-blocking open for writing fails at once when a FIFO has no reader, with the error text
    // expected below; a blocking open would wait until one came.
    const std::unique_ptr<PrinterPort> port = make_printer_port(path, SHORT_TIMEOUTS);
    const ProgramOutcome outcome = program_printer(*port, IMAGE);
    EXPECT_EQ(outcome.result, ProgramResult::NOT_READY);
    EXPECT_EQ(outcome.reason, path + ": No such device or address");
    EXPECT_EQ(static_cast<int>(open_descriptors().size()), fds_before);
}

}  // namespace
