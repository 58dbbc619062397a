// Fuzzes the whole program with arbitrary keys: the input's first three bytes choose how the printer and
// the macro directory behave, the rest become key codes (any code 0-255, and arrows, Enter, Esc and "~" as
// the console delivers them). After every key the screen, the settings and the printer port are checked;
// after the run, how it ended, the restored screen, the macro files and the open descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "fuzz/fuzz_support.hpp"
#include "macro/macro_store.hpp"
#include "printer/command_stream.hpp"
#include "support/recording_port.hpp"
#include "ui/menu_loop.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// A byte below RAW_KEY is one of these keys; RAW_KEY and above make the next byte a key code as it is.
struct KeyToken {
    // How many of the codes below are used. In a one-code token codes[1] is only zero-filled, and
    // reading it would add a stray 0 key.
    int length;
    int codes[2];
};
// A token's share of the table is its weight: 6 of the 32 entries are SCAN_DOWN and 5 a plain
// KEY_ENTER, so random bytes tend to move about and choose things. The entry {1, {0}} sends the 0
// prefix alone, so the first code of whatever follows comes right behind it. Saved inputs depend
// on the order of the entries, since a byte picks its token by position.
constexpr KeyToken KEY_TOKENS[] = {
    {2, {0, SCAN_DOWN}},  {2, {0, SCAN_DOWN}}, {2, {0, SCAN_DOWN}},  {2, {0, SCAN_DOWN}},
    {2, {0, SCAN_DOWN}},  {2, {0, SCAN_DOWN}}, {2, {0, SCAN_UP}},    {2, {0, SCAN_UP}},
    {2, {0, SCAN_UP}},    {2, {0, SCAN_UP}},   {2, {0, SCAN_LEFT}},  {2, {0, SCAN_LEFT}},
    {2, {0, SCAN_LEFT}},  {2, {0, SCAN_LEFT}}, {2, {0, SCAN_RIGHT}}, {2, {0, SCAN_RIGHT}},
    {2, {0, SCAN_RIGHT}}, {1, {KEY_ENTER}},    {1, {KEY_ENTER}},     {1, {KEY_ENTER}},
    {1, {KEY_ENTER}},     {1, {KEY_ENTER}},    {1, {KEY_ESC}},       {1, {KEY_ESC}},
    {1, {KEY_EXIT}},      {1, {KEY_TAB}},      {1, {KEY_BACKSPACE}}, {1, {0}},
    {2, {0, KEY_ENTER}},  {2, {0, KEY_ESC}},   {2, {0, KEY_EXIT}},   {1, {'q'}},
};
constexpr std::size_t TOKEN_COUNT = std::size(KEY_TOKENS);
constexpr uint8_t RAW_KEY = 0xE0;
// 0xE0 is 224, or 7 times 32, so each token has seven byte values. A 33rd entry would leave a
// remainder of 26 and stop the build; the table or RAW_KEY must then be adjusted.
static_assert(RAW_KEY % TOKEN_COUNT == 0, "every token equally likely");

constexpr std::size_t SETUP_BYTES = 3;
// Bounds the length of one run. The three setup bytes count towards it, so at most 4093 bytes
// become keys, and at two codes each that is at most 8186 keys.
constexpr std::size_t KEY_INPUT_LIMIT = 4096;

// Status bytes the printer may give: accepted ones and refused ones.
constexpr uint8_t STATUSES[] = {0x90, 0xD0, 0x10, 0x80, 0xB0, 0x89, 0x00, 0x48};

// For example, the bytes E5 0D 11 give code 13 as it is and then KEY_ENTER, because 0x11 is entry
// 17 of the table.
std::vector<int> keys_of(const uint8_t* data, std::size_t size) {
    std::vector<int> keys;
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte >= RAW_KEY) {
            // The increment consumes the byte after the marker, so it is not also read as a token.
            // A marker that is the last byte of the input gives no key.
            if (++i < size) keys.push_back(data[i]);
            continue;
        }
        const KeyToken& token = KEY_TOKENS[byte % TOKEN_COUNT];
        for (int k = 0; k < token.length; ++k) keys.push_back(token.codes[k]);
    }
    return keys;
}

// Port byte: bits 0-2 the first status read, 3-5 every later one, 6-7 how many opens fail first.
// Transmission byte: below 70 the stream stops after (byte % 35) bytes in 1 or 2 attempts; 70-79 the
// first drain fails; above, the printer takes everything.
void set_up_port(RecordingPort& port, uint8_t port_byte, uint8_t transmission) {
    // For example, port byte 0x4A gives 0x10 as the first status and 0xD0 from then on, with one
    // failing open before the port can be used.
    port.statuses({STATUSES[port_byte & 7], STATUSES[(port_byte >> 3) & 7]});
    if ((port_byte >> 6) != 0) port.fail_opens(port_byte >> 6, "No such device");
    if (transmission < 70) {
        // For example, 50 stops the stream after 15 bytes in each of 2 attempts, while 15 does so
        // in 1 attempt. The literals 70 and 35 go with the stream size and have to change together
        // with it.
        port.stop_after(transmission % COMMAND_STREAM_SIZE, "timed out", 1 + transmission / 35);
    } else if (transmission < 80) {
        port.fail_finish("timed out");
    }
}

// Real file operations, but a full disk, a failing flush or a refused rename when the input says so.
class FaultyFileOps final : public SystemFileOps {
  public:
    enum class Fault { NONE, DISK_FULL, FLUSH, RENAME };
    explicit FaultyFileOps(Fault fault) : fault_(fault) {}
    bool failing() const { return fault_ != Fault::NONE; }

    // A full disk shows itself in two steps, as a real one may: a write of 35 bytes first returns
    // a short count of 17, and the next call fails with ENOSPC. This exercises the caller's
    // handling of partial writes as well as of errors.
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        if (fault_ != Fault::DISK_FULL) return SystemFileOps::write(fd, buffer, count);
        // Must stay below COMMAND_STREAM_SIZE. If a whole stream fitted, a save could succeed, and
        // check_directory would report it as a change made although writes fail.
        constexpr std::size_t ROOM = 17;
        if (written_ >= ROOM) return fail(ENOSPC);
        // The subtraction cannot wrap, because a written_ of ROOM or more has already returned.
        const ssize_t done = SystemFileOps::write(fd, buffer, std::min(count, ROOM - written_));
        if (done > 0) written_ += static_cast<std::size_t>(done);
        return done;
    }
    int fsync(int fd) override { return fault_ == Fault::FLUSH ? fail(EIO) : SystemFileOps::fsync(fd); }
    int rename(const char* from, const char* to) override {
        // The refusal comes before the real call, so the file under the target name is left
        // untouched.
        return fault_ == Fault::RENAME ? fail(EACCES) : SystemFileOps::rename(from, to);
    }

  private:
    // Reports an error the way the system calls do, with -1 and the reason in errno.
    static int fail(int error) {
        errno = error;
        return -1;
    }
    Fault fault_;
    // Counts over the life of the object, not per file, so once the room is used up a second save
    // in the same run gets no byte at all.
    std::size_t written_ = 0;
};

// The sum wraps at 256: from 0xF0 the bytes run F0, F7, FE, 05. As 7 is odd, no value repeats
// within 256 bytes, so shifted or swapped contents compare as different.
Bytes pattern(std::size_t count, uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + 7 * i);
    return bytes;
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Directory byte: bits 0-3 put a whole, a short, a long and a lower-case macro file in place; bit 4
// makes MACRO5.ZBL a directory and bit 5 MACRO6.ZBL a FIFO; bits 6-7 choose the write fault.
struct MacroDirectory {
    // Keyed by the exact name, so check_directory can tell an untouched file from a rewritten one.
    std::map<std::string, Bytes> files;  // what was put there
    bool directory = false;
    bool fifo = false;
};

MacroDirectory set_up_directory(const ScratchDirectory& scratch, uint8_t byte) {
    MacroDirectory made;
    if (byte & 0x01) made.files["MACRO1.ZBL"] = pattern(35, 0x41);
    if (byte & 0x02) made.files["MACRO2.ZBL"] = pattern(10, 0x05);
    if (byte & 0x04) made.files["MACRO3.ZBL"] = pattern(40, 0xF0);
    if (byte & 0x08) made.files["macro4.zbl"] = pattern(35, 0x9C);
    for (const auto& [name, bytes] : made.files) put_file(scratch.file(name), bytes);
    // The flag is set only if mkdir really succeeded, so the check afterwards does not expect a
    // directory that was never there. The FIFO below is treated the same way.
    made.directory = (byte & 0x10) != 0 && ::mkdir(scratch.file("MACRO5.ZBL").c_str(), 0755) == 0;
    made.fifo = (byte & 0x20) != 0 && ::mkfifo(scratch.file("MACRO6.ZBL").c_str(), 0644) == 0;
    return made;
}

FaultyFileOps::Fault write_fault(uint8_t byte) {
    constexpr FaultyFileOps::Fault FAULTS[] = {FaultyFileOps::Fault::NONE, FaultyFileOps::Fault::DISK_FULL,
                                               FaultyFileOps::Fault::FLUSH, FaultyFileOps::Fault::RENAME};
    // The shift leaves 0 to 3, which matches the four entries, so a byte of 0x40 means a full
    // disk.
    return FAULTS[byte >> 6];
}

void check_directory(const ScratchDirectory& scratch, const MacroDirectory& made, bool writes_fail) {
    for (const std::string& name : scratch.names()) {
        const std::string path = scratch.file(name);
        struct stat info {};
        // lstat does not follow links, so a symbolic link put in place of a file fails the
        // regular-file check below.
        if (::lstat(path.c_str(), &info) != 0) fuzz_fail("%s vanished", name.c_str());
        if (name == "MACRO5.ZBL" && made.directory) {
            if (!S_ISDIR(info.st_mode)) fuzz_fail("the directory MACRO5.ZBL was replaced");
            continue;
        }
        if (name == "MACRO6.ZBL" && made.fifo) {
            if (!S_ISFIFO(info.st_mode)) fuzz_fail("the FIFO MACRO6.ZBL was replaced");
            continue;
        }
        // Five letters, one digit and four characters of extension make ten. The length test comes
        // first, so that name[5] exists when it is read.
        const bool macro_name = name.size() == 10 && name.starts_with("MACRO") && name.ends_with(".ZBL") &&
                                name[5] >= '1' && name[5] <= '8';
        const auto put = made.files.find(name);
        // This also catches a temporary file left over from a save that failed halfway.
        if (!macro_name && put == made.files.end()) fuzz_fail("stray file %s left behind", name.c_str());
        // Has to come before the file is read: opening a FIFO that has no writer would block the
        // fuzzer for good.
        if (!S_ISREG(info.st_mode)) fuzz_fail("%s is not a regular file", name.c_str());
        const Bytes now = file_bytes(path);
        // Files still as they were put there pass at any length, such as the 10 bytes of
        // MACRO2.ZBL. The size rule below is for files the program wrote.
        if (put != made.files.end() && now == put->second) continue;
        if (writes_fail) fuzz_fail("%s changed although every write failed", name.c_str());
        if (now.size() != COMMAND_STREAM_SIZE) fuzz_fail("%s holds %zu bytes", name.c_str(), now.size());
    }
}

// The caller keeps attempts_checked between calls, so each attempt is compared once, at the first
// check after it was made. Comparing old attempts again would fail as soon as the image changed.
void check_port(const RecordingPort& port, const EdsImage& image, std::size_t& attempts_checked) {
    if (port.is_open()) fuzz_fail("the printer port is open while a key is awaited");
    if (port.misuse() != 0) fuzz_fail("printer calls out of order");
    if (port.opens() != port.closes()) fuzz_fail("%d opens, %d closes", port.opens(), port.closes());
    const CommandStream stream = command_stream_for(image);
    for (; attempts_checked < port.attempts().size(); ++attempts_checked) {
        const std::vector<uint8_t>& sent = port.attempts()[attempts_checked];
        // A shorter attempt is accepted as long as it is a prefix, since the port may stop
        // partway. Testing the size first keeps std::equal from reading past the end of stream.
        if (sent.size() > stream.size() || !std::equal(sent.begin(), sent.end(), stream.begin())) {
            fuzz_fail("attempt %zu sent %zu bytes that are not the stream of the image", attempts_checked,
                      sent.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const ScratchDirectory scratch;
    size = std::min(size, KEY_INPUT_LIMIT);
    // Stands in for setup bytes that a short input lacks: status 0x90 throughout, a printer that
    // takes everything, an empty directory and no write fault.
    uint8_t setup[SETUP_BYTES] = {0, 0xFF, 0};
    const std::size_t setup_size = std::min(size, SETUP_BYTES);
    std::copy(data, data + setup_size, setup);

    // Files from the previous input would otherwise be reported as stray, and the same input could
    // behave differently from run to run.
    scratch.empty();
    const MacroDirectory made = set_up_directory(scratch, setup[2]);
    FaultyFileOps ops(write_fault(setup[2]));
    DirectoryMacroStore macros(scratch.path(), ops);
    RecordingPort port;
    set_up_port(port, setup[0], setup[1]);
    MainState state;
    // Taken after the setup and before the run. The descriptor open_fd_count itself uses is
    // included both times, so it cancels out.
    const int fds_before = open_fd_count();

    std::size_t attempts_checked = 0;
    // The check refers to state, port and attempts_checked, so it sees their current values at
    // each wait. They are declared before the device and therefore outlive it.
    FuzzDevice device(keys_of(data + setup_size, size - setup_size),
                      [&](const Screen& screen, const CursorState& cursor, std::size_t) {
                          if (cursor.shape != CURSOR_HIDDEN) fuzz_fail("the cursor shows during the run");
                          if (const std::string fault = frame_fault(screen); !fault.empty())
                              fuzz_fail("outside the drawing area: %s", fault.c_str());
                          if (const std::string fault = category_menu_fault(screen, cursor); !fault.empty())
                              fuzz_fail("in the category menu: %s", fault.c_str());
                          if (const std::string fault = settings_fault(state.settings); !fault.empty())
                              fuzz_fail("%s", fault.c_str());
                          check_port(port, state.eds_image, attempts_checked);
                      });
    Console console(device);
    const RunEnd end = run_eds_setup(console, state, port, macros);

    // The device closes only when the script runs out, so this claim and the one below must agree
    // with it in both directions.
    if (end == RunEnd::INPUT_CLOSED && !device.closed())
        fuzz_fail("the run said input closed while it was not");
    if (end == RunEnd::FINISHED) {
        if (device.closed()) fuzz_fail("the run finished normally after input closed");
        const int key = device.last_key();
        // The last screen is the one the final key answered, copied before that key was handed
        // out. The console's own screen has been blanked by now and could not show what was open.
        const bool by_exit = key == KEY_ENTER && exit_dialog_on(device.last_screen());
        const bool by_tilde = key == KEY_EXIT && picker_on(device.last_screen());
        if (!by_exit && !by_tilde) fuzz_fail("the run ended on key %d, not through EXIT or \"~\"", key);
    }
    if (const std::string fault = restored_fault(console); !fault.empty()) fuzz_fail("%s", fault.c_str());
    if (const std::string fault = settings_fault(state.settings); !fault.empty())
        fuzz_fail("%s", fault.c_str());
    // Covers what happened after the last key wait, when the check in the device no longer runs.
    check_port(port, state.eds_image, attempts_checked);
    check_directory(scratch, made, ops.failing());
    if (open_fd_count() != fds_before)
        fuzz_fail("%d descriptors open, %d before", open_fd_count(), fds_before);

    // For checking what a seed does: EDS_FUZZ_TRACE=1 fuzz_keys FILE...
    static const bool trace = std::getenv("EDS_FUZZ_TRACE") != nullptr;
    // Reached only when every check above has passed, since fuzz_fail aborts the process.
    if (trace) {
        std::fprintf(stderr, "%s after %zu keys, %d bells, %d opens, %zu bytes sent, files:",
                     end == RunEnd::FINISHED ? "finished" : "input closed", device.keys_read(),
                     device.bells(), port.opens(), port.sent().size());
        for (const std::string& name : scratch.names()) std::fprintf(stderr, " %s", name.c_str());
        std::fputc('\n', stderr);
    }
    return 0;
}
