// Running PROGRAM EDS on an in-memory console, and reading its two dialogs off the screen.
#pragma once

#include <string>
#include <vector>

#include "eds/eds_image.hpp"
#include "printer/port.hpp"
#include "printer/programming.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"

// The error dialog body starts at screen (36, 5): body (x, y) is screen (35 + x, 4 + y).
constexpr int ERROR_X0 = 35;
constexpr int ERROR_Y0 = 4;
constexpr uint8_t WHITE_ON_RED = attribute_of(COLOUR_WHITE, COLOUR_RED);

struct ErrorText {
    int x, y;
    const char* text;
};
constexpr ErrorText ERROR_TEXTS[] = {
    {4, 2, "*** PROGRAMMING ERROR  ***"},
    {5, 7, "COULD NOT PROGRAM EEPROM"},
    {8, 10, "CHECK THE PRINTER!"},
    {10, 15, "\"Esc\" - To Exit"},
};

inline bool error_dialog_shown(const Screen& screen) {
    for (const ErrorText& t : ERROR_TEXTS) {
        const std::string want = t.text;
        if (text_at(screen, ERROR_X0 + t.x, ERROR_Y0 + t.y, static_cast<int>(want.size())) != want)
            return false;
        if (attr_at(screen, ERROR_X0 + t.x, ERROR_Y0 + t.y) != WHITE_ON_RED) return false;
    }
    return true;
}

// The reason rows of the error dialog, joined by a blank, trailing blanks cut.
inline std::string error_reason_on(const Screen& screen) {
    std::string joined;
    for (int i = 0; i < ERROR_REASON_ROWS; ++i) {
        std::string row = text_at(screen, ERROR_X0 + ERROR_REASON_COLUMN, ERROR_Y0 + ERROR_REASON_ROW + i,
                                  ERROR_REASON_WIDTH);
        row.erase(row.find_last_not_of(' ') + 1);
        if (row.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += row;
    }
    return joined;
}

// The preview's title, at body (3, 2) of the body that starts at screen (32, 4).
inline bool preview_shown(const Screen& screen) {
    const std::string title = "***********  EDS PREVIEW  ***********";
    return text_at(screen, 34, 5, static_cast<int>(title.size())) == title;
}

// What the console showed at each key wait, and how many bells had rung by then.
struct KeyWait {
    Screen screen;
    int bells;
};

struct ProgramRun {
    RowCode result = 0;
    std::vector<KeyWait> waits;
    int bells = 0;
    bool keys_finished = false;
    Screen screen{};  // at the end
    Window window{};
    int background = 0;
};

// Runs program_eds on a fresh console with the keys given; the screen at every wait is kept.
inline ProgramRun run_program_eds(PrinterPort& port, const EdsImage& image, ScriptedDevice& device) {
    ProgramRun run;
    device.on_wait([&](const Screen& screen) { run.waits.push_back({screen, device.bells()}); });
    Console console(device);
    run.result = program_eds(console, port, image);
    run.bells = device.bells();
    run.keys_finished = device.script_finished();
    run.screen = console.screen();
    run.window = console.window();
    run.background = console.background();
    return run;
}
