// Fuzzes LOAD MACRO and the preview with arbitrary macro files. The input's first byte chooses the macro
// number and whether its name is in lower case; the rest is the file, of any size. One fixed run loads it,
// previews and programs the image, copies it under the next number and leaves through EXIT: a file of 35
// bytes or more is taken by its first 35, a shorter one is refused with the damaged-file notice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "eds/encode.hpp"
#include "eds/preview.hpp"
#include "fuzz/fuzz_support.hpp"
#include "macro/macro_file.hpp"
#include "macro/macro_store.hpp"
#include "printer/command_stream.hpp"
#include "support/preview_screen.hpp"
#include "support/recording_port.hpp"
#include "ui/menu_loop.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t MAX_FILE = 1024;

// The preview dialog body on the screen.
constexpr int PREVIEW_LEFT = 32, PREVIEW_TOP = 4, PREVIEW_RIGHT = 72, PREVIEW_BOTTOM = 22;

class Keys {
  public:
    Keys& code(int key) {
        keys_.push_back(key);
        return *this;
    }
    Keys& extended(int scan, int times) {
        for (int i = 0; i < times; ++i) code(0).code(scan);
        return *this;
    }
    // The number of keys read when the program waits for the next one.
    std::size_t here() const { return keys_.size(); }
    std::vector<int> keys() const { return keys_; }

  private:
    std::vector<int> keys_;
};

Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool preview_on(const Screen& screen) {
    return text_at(screen, 34, 5, 37) == "***********  EDS PREVIEW  ***********";
}

void check_preview(const Screen& screen, const EdsImage& image) {
    if (!preview_on(screen)) fuzz_fail("no preview where PROGRAM EDS was chosen");
    const auto lines = preview_lines(image);
    for (std::size_t line = 0; line < PREVIEW_LINE_COUNT; ++line) {
        const std::string shown = preview_value_at(screen, line);
        if (shown.empty() || shown != lines[line].value)
            fuzz_fail("preview line %zu shows \"%s\", not \"%s\"", line, shown.c_str(), lines[line].value);
    }
    // The values stay inside the box, and nothing in the dialog is a control glyph.
    for (int row = PREVIEW_TOP + 1; row < PREVIEW_BOTTOM; ++row) {
        if (screen.at(PREVIEW_LEFT + 1, row).code != GLYPH_VERTICAL ||
            screen.at(PREVIEW_RIGHT - 1, row).code != GLYPH_VERTICAL)
            fuzz_fail("the preview box is broken on row %d", row);
    }
    for (int row = PREVIEW_TOP; row <= PREVIEW_BOTTOM; ++row) {
        for (int column = PREVIEW_LEFT; column <= PREVIEW_RIGHT; ++column) {
            if (screen.at(column, row).code < 0x20)
                fuzz_fail("control glyph %02X at (%d,%d)", screen.at(column, row).code, column, row);
        }
    }
}

bool damaged_notice_on(const Screen& screen) {
    return text_at(screen, 37, 5, 21) == "MACRO FILE IS DAMAGED";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const ScratchDirectory scratch;
    if (size == 0) return 0;
    const int number = 1 + (data[0] & 7);
    const bool lower_case = (data[0] & 8) != 0;
    const Bytes content(data + 1, data + 1 + std::min(size - 1, MAX_FILE));
    const int copy_number = number % 8 + 1;

    scratch.empty();
    std::string name = macro_file_name(number);
    if (lower_case) std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c | 0x20; });
    {
        std::ofstream out(scratch.file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()),
                  static_cast<std::streamsize>(content.size()));
    }

    const bool whole = content.size() >= COMMAND_STREAM_SIZE;
    CommandStream expected_stream = COMMAND_STREAM_TEMPLATE;
    if (whole) std::copy_n(content.begin(), COMMAND_STREAM_SIZE, expected_stream.begin());
    const EdsImage expected_image =
        whole ? image_from_command_stream(expected_stream) : encode_eds(DEFAULT_SETTINGS);

    Keys keys;
    keys.extended(SCAN_DOWN, 5).code(KEY_ENTER);                       // SAVE
    keys.extended(SCAN_DOWN, 2).code(KEY_ENTER);                       // LOAD MACRO, on NONE
    keys.extended(SCAN_DOWN, number).code(KEY_ENTER).code(KEY_ENTER);  // the slot, confirmed
    const std::size_t after_load = keys.here();
    keys.code(KEY_ESC);                         // closes the notice, if any
    keys.extended(SCAN_UP, 2).code(KEY_ENTER);  // PROGRAM EDS
    const std::size_t at_preview = keys.here();
    keys.code(KEY_ENTER);                         // program it
    keys.extended(SCAN_DOWN, 1).code(KEY_ENTER);  // PROGRAM MACRO, on NONE
    keys.extended(SCAN_DOWN, copy_number).code(KEY_ENTER).code(KEY_ENTER);
    keys.extended(SCAN_LEFT, 1).extended(SCAN_DOWN, 1).code(KEY_ENTER);  // EXIT
    keys.code(KEY_ENTER);

    DirectoryMacroStore macros(scratch.path());
    RecordingPort port;
    MainState state;
    const int fds_before = open_fd_count();
    FuzzDevice device(keys.keys(), [&](const Screen& screen, const CursorState&, std::size_t read) {
        if (const std::string fault = frame_fault(screen); !fault.empty())
            fuzz_fail("outside the drawing area: %s", fault.c_str());
        if (read == after_load) {
            if (damaged_notice_on(screen) == whole)
                fuzz_fail("a file of %zu bytes %s the damaged notice", content.size(),
                          whole ? "got" : "did not get");
            if (state.command_stream != expected_stream || state.eds_image != expected_image)
                fuzz_fail("a file of %zu bytes loaded the wrong stream", content.size());
        }
        if (read == at_preview) check_preview(screen, expected_image);
    });
    Console console(device);
    const RunEnd end = run_eds_setup(console, state, port, macros);

    if (end != RunEnd::FINISHED || device.closed()) fuzz_fail("the run did not reach EXIT");
    if (device.bells() != (whole ? 0 : 1))
        fuzz_fail("%d bells for a file of %zu bytes", device.bells(), content.size());
    if (const std::string fault = restored_fault(console); !fault.empty()) fuzz_fail("%s", fault.c_str());
    const CommandStream sent = command_stream_for(expected_image);
    if (port.attempts().size() != 1 || port.attempts()[0] != Bytes(sent.begin(), sent.end()))
        fuzz_fail("the printer did not get the stream of the image shown");
    const Bytes copy = file_bytes(scratch.file(macro_file_name(copy_number)));
    if (copy != Bytes(expected_stream.begin(), expected_stream.end()))
        fuzz_fail("MACRO%d.ZBL is not the stream loaded from %s", copy_number, name.c_str());
    if (file_bytes(scratch.file(name)) != content) fuzz_fail("%s was changed", name.c_str());
    if (scratch.names().size() != 2) fuzz_fail("%zu names in the macro directory", scratch.names().size());
    Settings settings = DEFAULT_SETTINGS;
    settings[MACRO_TO_LOAD] = static_cast<uint8_t>(2 + 2 * number);
    settings[MACRO_TO_PROGRAM] = static_cast<uint8_t>(2 + 2 * copy_number);
    if (state.settings != settings) fuzz_fail("the settings changed");
    if (open_fd_count() != fds_before)
        fuzz_fail("%d descriptors open, %d before", open_fd_count(), fds_before);
    return 0;
}
