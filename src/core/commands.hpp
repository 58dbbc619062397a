// The commands that run without the menus (show, program, make), built on the same codec, printer
// attempt and macro files as the interactive program.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.hpp"
#include "printer/port.hpp"

constexpr int COMMAND_OK = 0;
constexpr int COMMAND_FAILED = 1;  // a file not read or written, the printer not programmed
constexpr int COMMAND_USAGE = 2;   // the command line itself is wrong; nothing was done

// Makes the printer port for a --port target; tests hand in their own.
using PortMaker = std::function<std::unique_ptr<PrinterPort>(const std::string& target)>;
std::unique_ptr<PrinterPort> make_default_port(const std::string& target);

// Whether a first argument names one of the commands rather than an option of the full-screen program.
bool is_command(std::string_view word);

// `args` starts with the command word. Every error is one line on `err`, starting "eds-setup: ".
int run_command(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                const PortMaker& make_port = make_default_port);

// Each takes the arguments after its command word.
// show FILE... [--json]: the preview lines and the five bytes of each macro file.
int show_command(std::span<const std::string> args, std::ostream& out, std::ostream& err);
// program FILE [--port TARGET]: one programming attempt with the file's image; nothing is drawn.
int program_command(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                    const PortMaker& make_port = make_default_port);
// make [SETTING=VALUE...] -o FILE, or make --list.
int make_command(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// One value a named setting can take: the menu item, and the slot and row it stands for.
struct SettingChoice {
    const char* text;
    SettingSlot slot;
    RowCode row;
};

// A setting as `make` names it. `font` spans both font pages; every other one is a single slot.
struct NamedSetting {
    const char* name;
    std::vector<SettingChoice> choices;  // in menu order; the position of a choice is its index + 1
};

// Every named setting, in slot order with `font` last.
const std::vector<NamedSetting>& named_settings();

// Stores one choice the way the menus would: a second-page font also turns the first page to
// "MORE FONTS".
void apply_choice(Settings& settings, const SettingChoice& choice);

// The choice `value` names, or why none (the one-line reason, listing the valid values).
struct ValueMatch {
    std::optional<SettingChoice> choice;
    std::string error;
};
ValueMatch match_value(const NamedSetting& setting, std::string_view value);

// Applies SETTING=VALUE words to `settings` in order; on the first bad one, returns why, and
// `settings` may then hold the words before it.
std::optional<std::string> apply_assignments(std::span<const std::string> words, Settings& settings);

// A string as a JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);
