// show, program and make: the macro files read, sent and written without the menus, through the same
// preview texts, printer attempt, encoder and safe file replacement as the full-screen program.
#include "core/commands.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>

#include "eds/encode.hpp"
#include "eds/preview.hpp"
#include "macro/macro_file.hpp"
#include "printer/command_stream.hpp"
#include "printer/printer_attempt.hpp"
#include "ui/menu_items.hpp"

namespace {

constexpr const char* PREFIX = "eds-setup: ";

constexpr const char* SHOW_USAGE = "Usage: eds-setup show FILE... [--json]\n";
constexpr const char* PROGRAM_USAGE = "Usage: eds-setup program FILE [--port TARGET]\n";
constexpr const char* MAKE_USAGE =
    "Usage: eds-setup make [SETTING=VALUE...] -o FILE\n"
    "       eds-setup make --list\n";
constexpr const char* SEE_MANUAL = "See man eds-setup.\n";

// The five bytes in stream order, after the preview lines; 21 characters like the preview labels.
constexpr const char* BYTES_LABEL = "EDS BYTES 1,0,3,2,5: ";
// Entry i names byte i of eds_values, in the same order as BYTES_LABEL; a change to that order has
// to be made in all three places.
constexpr std::array<const char*, 5> BYTE_FIELDS = {"eds1", "eds0", "eds3", "eds2", "eds5"};

// Code page items all start with these words; leaving them out lets `850` name "CODE PAGE #850".
constexpr std::string_view CODE_PAGE_WORDS = "codepage";

// A user's text, or the system's, on one line: control characters would break the line or drive the
// terminal, so they show as '?'.
std::string printable(std::string_view text) {
    // Works on a copy and replaces byte for byte, so the length stays the same: "a\nb" becomes
    // "a?b". Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
    std::string result(text);
    for (char& c : result) {
        // Where plain char is signed, a byte such as 0xC3 would be negative and count as below
        // 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return result;
}

std::string quoted(std::string_view text) {
    // Appended rather than concatenated: g++ 12 at -O3 warns falsely about "'" + string (-Wrestrict).
    std::string result = "'";
    result += printable(text);
    result += '\'';
    return result;
}

std::string hex_byte(uint8_t byte) {
    // Two digits and the terminating zero; 10 gives "0A".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// Returns the status so that a caller can report and stop in one statement. Inside an option
// handler the same value also stops walk_arguments, as it is not KEEP_GOING.
int usage_error(std::ostream& err, const std::string& message) {
    err << PREFIX << message << '\n';
    return COMMAND_USAGE;
}

// A full disk or a closed pipe must not pass for a complete listing.
int finish_output(std::ostream& out, std::ostream& err, int status) {
    // Buffered text may fail only when it is really written, so the stream is flushed before its
    // state is tested. A failure here replaces whatever status the command had reached.
    out.flush();
    if (!out) {
        err << PREFIX << "standard output could not be written\n";
        return COMMAND_FAILED;
    }
    return status;
}

// Lower case, letters and digits only: "ORATOR-2", "orator 2" and "Orator2" all read "orator2".
std::string normalised(std::string_view text) {
    // The ranges are spelled out, so the locale plays no part, and bytes outside ASCII are dropped
    // like punctuation. A text without a letter or digit gives an empty string, which match_value
    // has to refuse.
    std::string result;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') {
            result.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            result.push_back(c);
        }
    }
    return result;
}

// What a value or an item text is compared by.
std::string match_key(const NamedSetting& setting, std::string_view text) {
    std::string key = normalised(text);
    // Typed values and item texts both go through here, so "CODE PAGE #850", "codepage850" and
    // "850" all compare as "850". The bare words "code page" leave an empty key.
    if (std::string_view(setting.name) == "code-page" && std::string_view(key).starts_with(CODE_PAGE_WORDS)) {
        key.erase(0, CODE_PAGE_WORDS.size());
    }
    return key;
}

// Tells values_text which items to mark. The choices of `font` lie in two slots, each with a
// default row of its own, so without the second-page test two fonts could be marked.
bool is_default(const SettingChoice& choice) {
    // A second-page font is in force only while the first page holds "MORE FONTS".
    if (choice.slot == FONT_PAGE2 && DEFAULT_SETTINGS[FONT_PAGE1] != MORE_FONTS_ROW) return false;
    return DEFAULT_SETTINGS[choice.slot] == choice.row;
}

// Counts from 1, as position_of does, so a number shown in a list or an error can be typed back as
// the value.
std::string choice_text(const NamedSetting& setting, std::size_t index) {
    return std::to_string(index + 1) + " \"" + setting.choices[index].text + "\"";
}

// `1 "STANDARD/EPSON" (default), 2 "IBM"`: the positions and items a value can name.
std::string values_text(const NamedSetting& setting) {
    std::string text;
    for (std::size_t i = 0; i < setting.choices.size(); ++i) {
        if (i != 0) text += ", ";
        text += choice_text(setting, i);
        if (is_default(setting.choices[i])) text += " (default)";
    }
    return text;
}

std::string setting_names_text() {
    std::string text;
    for (const NamedSetting& setting : named_settings()) {
        if (!text.empty()) text += ", ";
        text += setting.name;
    }
    return text;
}

// Names must match exactly, case included, unlike values. The pointer leads into the static list
// behind named_settings, so it stays good after the return.
const NamedSetting* find_setting(std::string_view name) {
    for (const NamedSetting& setting : named_settings()) {
        if (name == setting.name) return &setting;
    }
    return nullptr;
}

// 1 to `count`, or 0 when `key` is not such a number.
std::size_t position_of(const std::string& key, std::size_t count) {
    // At most three digits are accepted, which rules out overflow in the conversion below. Leading
    // zeros count towards the three: "008" is 8, but "0008" is no position.
    if (key.empty() || key.size() > 3 ||
        !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    std::size_t position = 0;
    std::from_chars(key.data(), key.data() + key.size(), position);
    return position >= 1 && position <= count ? position : 0;
}

// A choice keeps a bare pointer to its text, so the item tables have to outlive the settings built
// from them.
NamedSetting plain_setting(const char* name, SettingSlot slot, std::span<const MenuItem> items) {
    NamedSetting setting{name, {}};
    for (const MenuItem& item : items) setting.choices.push_back({item.text, slot, item.row});
    return setting;
}

// The sixteen letter-quality fonts: the first page without its "MORE FONTS", then the second page.
NamedSetting font_setting() {
    NamedSetting setting{"font", {}};
    for (const MenuItem& item : FONT_MENU_ITEMS) {
        // "MORE FONTS" opens the second page and is no font itself; apply_choice sets it when a
        // second-page font is chosen. Positions run on across both pages, so the first font of the
        // second page follows directly after the last of the first.
        if (item.row != MORE_FONTS_ROW) setting.choices.push_back({item.text, FONT_PAGE1, item.row});
    }
    for (const MenuItem& item : MORE_FONTS_ITEMS)
        setting.choices.push_back({item.text, FONT_PAGE2, item.row});
    return setting;
}

// The order here is the order of `make --list` and of the names in error messages. Four settings
// share ENABLED_DISABLED_ITEMS, and only the slot tells them apart, so a wrong slot would quietly
// change another setting.
std::vector<NamedSetting> build_named_settings() {
    return {
        plain_setting("emulation", EMULATION, EMULATION_ITEMS),
        plain_setting("ram-usage", RAM_USAGE, RAM_USAGE_ITEMS),
        plain_setting("graphics-dir", GRAPHICS_DIR, GRAPHICS_DIR_ITEMS),
        plain_setting("character-set", CHARACTER_SET, CHARACTER_SET_ITEMS),
        plain_setting("optional-asf", OPTIONAL_ASF, OPTIONAL_ASF_ITEMS),
        plain_setting("paper-out", PAPER_OUT, ENABLED_DISABLED_ITEMS),
        plain_setting("print-area", PRINT_AREA, PRINT_AREA_ITEMS),
        plain_setting("auto-lf", AUTO_LF, ENABLED_DISABLED_ITEMS),
        plain_setting("multi-part", MULTI_PART, ENABLED_DISABLED_ITEMS),
        plain_setting("tear-off", TEAR_OFF, ENABLED_DISABLED_ITEMS),
        plain_setting("code-page", CODE_PAGE, CODE_PAGE_ITEMS),
        plain_setting("intl-set", INTL_SET, INTL_SET_ITEMS),
        plain_setting("page-length", PAGE_LENGTH, PAGE_LENGTH_ITEMS),
        plain_setting("print-mode", PRINT_MODE, PRINT_MODE_ITEMS),
        font_setting(),
    };
}

// Options that take a value come as "--port TARGET" or "--port=TARGET".
struct OptionValue {
    // False means the argument is some other option. True without a value means the option was the
    // last word, which the caller reports as an error.
    bool matched = false;
    std::optional<std::string> value;  // none: the value is missing
};

OptionValue option_value(std::span<const std::string> args, std::size_t& i, std::string_view name) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) return {true, std::nullopt};
        // Steps i onto the value, and the loop in walk_arguments then steps past it. The next word
        // is taken whatever it looks like, even with a leading dash.
        return {true, args[++i]};
    }
    // The length test keeps the index in bounds, and the '=' test keeps "--portable" from passing
    // as "--port". "--port=" yields an empty value rather than a missing one, so callers check for
    // both.
    if (arg.size() > name.size() && std::string_view(arg).starts_with(name) && arg[name.size()] == '=') {
        return {true, arg.substr(name.size() + 1)};
    }
    return {};
}

// A lone "-" is an operand, not an option.
bool looks_like_option(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// Lies outside the COMMAND_ statuses 0, 1 and 2, so a handler's result cannot be mistaken for one
// of them.
constexpr int KEEP_GOING = -1;

// Walks a command's arguments: operands (and everything after "--") go to `operands`, "--help" prints
// `usage`, and every other option goes to `on_option(i)`, which may step i past the option's value and
// returns KEEP_GOING or the status to stop with. Returns KEEP_GOING when every argument was taken.
template <class OnOption>
int walk_arguments(std::span<const std::string> args, const char* usage, std::ostream& out, std::ostream& err,
                   std::vector<std::string>& operands, OnOption on_option) {
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_done || !looks_like_option(arg)) {
            operands.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help") {
            // Arguments are judged from left to right: a bad option before "--help" is still an
            // error, while one after it is not looked at.
            out << usage << SEE_MANUAL;
            return finish_output(out, err, COMMAND_OK);
        } else if (const int status = on_option(i); status != KEEP_GOING) {
            return status;
        }
    }
    return KEEP_GOING;
}

void show_text(std::ostream& out, const std::string& file, const EdsImage& image) {
    out << printable(file) << ":\n";
    for (const PreviewLine& line : preview_lines(image)) out << line.label << line.value << '\n';
    out << BYTES_LABEL;
    const std::array<uint8_t, 5> values = eds_values(image);
    for (std::size_t i = 0; i < values.size(); ++i) out << (i == 0 ? "" : " ") << hex_byte(values[i]);
    out << '\n';
}

// Writes one complete object per line, so several files give several lines rather than one array.
// File name, labels and values go through json_string; the field names and hex digits contain
// nothing to escape.
void show_json(std::ostream& out, const std::string& file, const EdsImage& image) {
    out << "{\"file\":" << json_string(file) << ",\"preview\":[";
    bool first = true;
    for (const PreviewLine& line : preview_lines(image)) {
        out << (first ? "" : ",") << "{\"label\":" << json_string(line.label)
            << ",\"value\":" << json_string(line.value) << '}';
        first = false;
    }
    out << "],\"eds\":{";
    const std::array<uint8_t, 5> values = eds_values(image);
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << (i == 0 ? "" : ",") << '"' << BYTE_FIELDS[i] << "\":\"" << hex_byte(values[i]) << '"';
    }
    out << "}}\n";
}

// Why a macro file gives no image, in one line; empty when it was read whole.
std::string read_failure(const ReadResult& result) {
    switch (result.status) {
        case ReadStatus::LOADED:
            return {};
        case ReadStatus::TOO_SHORT:
            return "too short: " + std::to_string(result.length) + " of " +
                   std::to_string(COMMAND_STREAM_SIZE) + " bytes";
        case ReadStatus::MISSING:
        case ReadStatus::NOT_REGULAR:
        case ReadStatus::CANNOT_OPEN:
            break;
    }
    return result.reason.empty() ? "cannot be read" : result.reason;
}

}  // namespace

// Has the signature of PortMaker, so it can stand as the default argument of run_command and
// program_command.
std::unique_ptr<PrinterPort> make_default_port(const std::string& target) {
    return make_printer_port(target);
}

bool is_command(std::string_view word) {
    return word == "show" || word == "program" || word == "make";
}

int run_command(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                const PortMaker& make_port) {
    // Must come first, as args[0] and subspan(1) both need at least one element.
    if (args.empty()) return usage_error(err, "no command given");
    const std::string& command = args[0];
    const std::span<const std::string> rest = args.subspan(1);
    // The words tested here and in is_command are two separate lists; a new command has to be
    // added to both.
    if (command == "show") return show_command(rest, out, err);
    if (command == "program") return program_command(rest, out, err, make_port);
    if (command == "make") return make_command(rest, out, err);
    return usage_error(err, "unknown command " + quoted(command));
}

// Reads and prints the files one by one in the order given. An unreadable file is reported and
// skipped, yet the command still ends with COMMAND_FAILED, even when later files are shown.
int show_command(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::vector<std::string> files;
    const int stopped = walk_arguments(args, SHOW_USAGE, out, err, files, [&](std::size_t& i) {
        if (args[i] != "--json") return usage_error(err, "show: unknown option " + quoted(args[i]));
        json = true;
        return KEEP_GOING;
    });
    if (stopped != KEEP_GOING) return stopped;
    if (files.empty()) return usage_error(err, "show: needs at least one FILE");

    int status = COMMAND_OK;
    bool shown_any = false;
    for (const std::string& file : files) {
        const ReadResult result = read_stream_file(file);
        if (result.status != ReadStatus::LOADED) {
            // Said at once, between the files around it, so the order stays the order given.
            out.flush();
            err << PREFIX << printable(file) << ": " << printable(read_failure(result)) << '\n';
            status = COMMAND_FAILED;
            continue;
        }
        const EdsImage image = image_from_command_stream(result.stream);
        if (json) {
            show_json(out, file, image);
        } else {
            // The blank line separates texts that were really printed. Going by the file's index
            // instead would leave an empty first line when the first file cannot be read.
            if (shown_any) out << '\n';
            show_text(out, file, image);
        }
        shown_any = true;
    }
    return finish_output(out, err, status);
}

// Arguments are checked first, then the file is read, and only then is the port made, so a wrong
// command line or a short file never reaches the printer. The outcome of the single attempt is
// turned into a message and a status.
int program_command(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                    const PortMaker& make_port) {
    std::string target = DEFAULT_PRINTER_TARGET;
    std::vector<std::string> files;
    const int stopped = walk_arguments(args, PROGRAM_USAGE, out, err, files, [&](std::size_t& i) {
        const std::string& arg = args[i];
        const OptionValue port = option_value(args, i, "--port");
        if (!port.matched) return usage_error(err, "program: unknown option " + quoted(arg));
        // Covers both "--port" as the last word and "--port=" with nothing after it.
        if (!port.value || port.value->empty())
            return usage_error(err, "program: option '--port' needs a TARGET");
        // With several --port options the last one wins.
        target = *port.value;
        return KEEP_GOING;
    });
    if (stopped != KEEP_GOING) return stopped;
    if (files.empty()) return usage_error(err, "program: needs a FILE");
    if (files.size() > 1) return usage_error(err, "program: unexpected argument " + quoted(files[1]));

    const std::string& file = files[0];
    const ReadResult read = read_stream_file(file);
    if (read.status != ReadStatus::LOADED) {
        err << PREFIX << printable(file) << ": " << printable(read_failure(read)) << '\n';
        return COMMAND_FAILED;
    }
    // As PROGRAM EDS after LOAD MACRO: the file's five values between the constant sequences.
    const EdsImage image = image_from_command_stream(read.stream);

    // The port belongs to this call and is released on every return below.
    const std::unique_ptr<PrinterPort> port = make_port(target);
    if (!port) {
        err << PREFIX << "cannot use the printer target " << quoted(target) << '\n';
        return COMMAND_FAILED;
    }
    const ProgramOutcome outcome = program_printer(*port, image);
    // NOT_READY and STOPPED give the same status, so only the message tells the user whether
    // nothing was sent or the attempt broke off.
    switch (outcome.result) {
        case ProgramResult::SENT:
            return COMMAND_OK;
        case ProgramResult::NOT_READY:
            err << PREFIX << "printer not ready, nothing sent: " << printable(outcome.reason) << '\n';
            return COMMAND_FAILED;
        case ProgramResult::STOPPED:
            break;
    }
    err << PREFIX << "programming failed: " << printable(outcome.reason) << '\n';
    return COMMAND_FAILED;
}

// Either lists the settings or builds one file. All words are checked before anything is written,
// so a bad setting leaves an existing output file as it was.
int make_command(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> output;
    bool list = false;
    std::vector<std::string> words;
    const int stopped = walk_arguments(args, MAKE_USAGE, out, err, words, [&](std::size_t& i) {
        const std::string& arg = args[i];
        if (arg == "--list") {
            list = true;
            return KEEP_GOING;
        }
        OptionValue file = option_value(args, i, "-o");
        // The long name is tried only if the short one did not match, because a match may already
        // have moved i on to the value.
        if (!file.matched) file = option_value(args, i, "--output");
        // Comes after option_value, so "-o=x" means the file "x" and not "=x". A dash in third
        // place is refused: "-o-x" is an unknown option, while "-o -x" does name a file.
        if (!file.matched && arg.size() > 2 && std::string_view(arg).starts_with("-o") && arg[2] != '-') {
            file = {true, arg.substr(2)};  // -oFILE
        }
        if (!file.matched) return usage_error(err, "make: unknown option " + quoted(arg));
        if (!file.value || file.value->empty()) return usage_error(err, "make: option '-o' needs a FILE");
        output = *file.value;
        return KEEP_GOING;
    });
    if (stopped != KEEP_GOING) return stopped;

    if (list) {
        // Tested after the whole walk, so the mix is refused whichever order the words came in.
        if (!words.empty() || output) return usage_error(err, "make: --list takes no settings and no -o");
        for (const NamedSetting& setting : named_settings()) {
            out << setting.name << ": " << values_text(setting) << '\n';
        }
        return finish_output(out, err, COMMAND_OK);
    }
    if (!output) return usage_error(err, "make: needs -o FILE");

    // Settings not named keep their defaults, so `make -o FILE` without any words writes the
    // default image.
    Settings settings = DEFAULT_SETTINGS;
    if (const std::optional<std::string> error = apply_assignments(words, settings)) {
        return usage_error(err, "make: " + *error);
    }
    // As PROGRAM MACRO at the start of a run: the template with the encoded image, replaced safely.
    CommandStream stream = COMMAND_STREAM_TEMPLATE;
    fill_command_stream(stream, encode_eds(settings));
    const WriteResult written = write_stream_file(*output, stream);
    if (!written.saved) {
        err << PREFIX << printable(*output) << ": not written: " << printable(written.reason) << '\n';
        return COMMAND_FAILED;
    }
    return COMMAND_OK;
}

const std::vector<NamedSetting>& named_settings() {
    // Built on the first call and kept, so the references and pointers handed out refer to the
    // same list throughout the run.
    static const std::vector<NamedSetting> settings = build_named_settings();
    return settings;
}

void apply_choice(Settings& settings, const SettingChoice& choice) {
    settings[choice.slot] = static_cast<uint8_t>(choice.row);
    // The reverse needs no code: a first-page font overwrites MORE_FONTS_ROW, and the row left in
    // the second slot is then out of force.
    if (choice.slot == FONT_PAGE2) settings[FONT_PAGE1] = MORE_FONTS_ROW;
}

// Looks for the value in three steps, each tried only when the one before found nothing: equal
// text, position, beginning of a text. Exactly one hit gives a choice; none or several give an
// error that lists the valid values.
ValueMatch match_value(const NamedSetting& setting, std::string_view value) {
    const std::string key = match_key(setting, value);
    const std::string head = std::string(setting.name) + ": " + quoted(value);
    const std::string valid = "; values: " + values_text(setting);
    // Every text begins with an empty key, so a value such as "#" would otherwise match all items
    // in the last step.
    if (key.empty()) return {std::nullopt, head + " matches no value" + valid};

    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < setting.choices.size(); ++i) {
        // All equal items are collected, not just the first. "reserved" fits more than one code
        // page and so ends as ambiguous, with the positions to choose from.
        if (match_key(setting, setting.choices[i].text) == key) matches.push_back(i);
    }
    // An item the value equals comes first, so "orator" is "ORATOR" although "ORATOR-2" begins with it.
    // Then a number from 1 to N is a position, even where an item begins with that digit: otherwise
    // "8" could never name the second "RESERVED" code page, as five code pages begin with 8.
    if (matches.empty()) {
        // "850" equals an item and never gets here. A number beyond the last position gives 0 and
        // is tried as the beginning of a text instead.
        const std::size_t position = position_of(key, setting.choices.size());
        if (position != 0) return {setting.choices[position - 1], {}};
        for (std::size_t i = 0; i < setting.choices.size(); ++i) {
            if (std::string_view(match_key(setting, setting.choices[i].text)).starts_with(key)) {
                matches.push_back(i);
            }
        }
    }
    if (matches.size() == 1) return {setting.choices[matches[0]], {}};
    if (matches.empty()) return {std::nullopt, head + " matches no value" + valid};

    std::string which;
    // Shows each candidate with its position, which is the way to name one of several items with
    // the same text.
    for (std::size_t i : matches) which += (which.empty() ? "" : ", ") + choice_text(setting, i);
    return {std::nullopt, head + " matches more than one value (" + which + ")" + valid};
}

std::optional<std::string> apply_assignments(std::span<const std::string> words, Settings& settings) {
    std::set<std::string> given;
    for (const std::string& word : words) {
        // Splits at the first '=', so any later one belongs to the value.
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) {
            return quoted(word) + " is not SETTING=VALUE; settings: " + setting_names_text();
        }
        const std::string name = word.substr(0, equals);
        const NamedSetting* setting = find_setting(name);
        if (setting == nullptr)
            return "unknown setting " + quoted(name) + "; settings: " + setting_names_text();
        // insert reports false when the name is already in the set. The name is known to be valid
        // by now, so an unknown one is reported as unknown even when it is repeated.
        if (!given.insert(name).second) return "setting " + quoted(name) + " given twice";
        // The view points into `word`, which outlives the call. For "emulation=" it is empty, and
        // match_value turns it down.
        const ValueMatch match = match_value(*setting, std::string_view(word).substr(equals + 1));
        if (!match.choice) return match.error;
        apply_choice(settings, *match.choice);
    }
    return std::nullopt;
}

// Walks the text by whole characters: ASCII is copied or escaped, a valid UTF-8 sequence is copied
// as it stands, and any other byte is replaced. Each pass moves i on by at least one, so the loop
// ends for any input.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            switch (byte) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    // JSON does not require 0x7F to be escaped; it is treated like the other
                    // control characters here.
                    if (byte < 0x20 || byte == 0x7F) {
                        // Holds a backslash, 'u', four digits and the terminating zero, seven
                        // characters in all.
                        char escaped[8];
                        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                        out += escaped;
                    } else {
                        out.push_back(static_cast<char>(byte));
                    }
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence, checked whole: no stray continuation byte, no overlong form, no
        // surrogate, nothing past U+10FFFF.
        std::size_t length = 0;
        uint32_t code = 0;
        // The masks keep the payload bits of the lead byte. 0xC0, 0xC1, 0xF5 and above, and a
        // stray continuation byte match no range, so length stays 0 and marks them invalid.
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            code = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            code = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            code = byte & 0x07;
        }
        // Checked before the loop reads on, so a sequence cut off at the end of the text is not
        // read past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // Turns away overlong forms such as E0 80 80, which decodes to 0, and surrogates such as
        // ED A0 80, which decodes to 0xD800.
        if (valid && length == 3) valid = code >= 0x800 && (code < 0xD800 || code > 0xDFFF);
        // F4 90 80 80 passes the lead byte test but decodes to 0x110000, so the upper bound is
        // needed here too.
        if (valid && length == 4) valid = code >= 0x10000 && code <= 0x10FFFF;
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\\ufffd";
            // Skips one byte, not the whole expected length, so that a good character after a
            // broken sequence is kept: E2 82 41 gives two replacements and then "A".
            ++i;
        }
    }
    out += '"';
    return out;
}
