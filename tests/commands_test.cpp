// show, program and make run in-process with captured output: value matching, the files they read and
// write, the bytes sent, every bad input, and the same texts as the menus' preview.
#include "core/commands.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <streambuf>
#include <thread>

#include "core/app.hpp"
#include "eds/encode.hpp"
#include "eds/preview.hpp"
#include "macro/macro_store.hpp"
#include "support/loopback.hpp"
#include "support/macro_files.hpp"
#include "support/recording_port.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"
#include "support/stream_bytes.hpp"

namespace {

using Args = std::vector<std::string>;

// What one command run leaves behind. The status starts at -1, which none of the tests expects, so
// an Outcome that was not filled in cannot pass for a result.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Calls the command in this process with string streams in place of the standard ones. Without a
// second argument `program` gets real ports, which the loopback tests rely on; the other `program`
// tests hand in a maker of their own.
Outcome run(const Args& args, const PortMaker& make_port = make_default_port) {
    std::ostringstream out, err;
    const int status = run_command(args, out, err, make_port);
    return {status, out.str(), err.str()};
}

// Puts the words back into one command line, used as the label of a failed check inside the loops
// over cases.
std::string joined(const Args& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// Exactly one line on standard error, nothing on standard output, and the exit status.
::testing::AssertionResult one_line_error(const Outcome& r, int status, const std::string& line) {
    // The status is compared first, then standard output, then the exact text of standard error,
    // so the failure message names the first thing that differs. The newline is added here; the
    // expected lines in the tables are written without it.
    if (r.status != status)
        return ::testing::AssertionFailure() << "exit status " << r.status << ", want " << status;
    if (!r.out.empty()) return ::testing::AssertionFailure() << "standard output: " << r.out;
    if (r.err != line + "\n")
        return ::testing::AssertionFailure() << "standard error:\n  " << r.err << "want:\n  " << line;
    return ::testing::AssertionSuccess();
}

// Starts from the defaults and changes just the named slots, so an expected value also states that
// the remaining slots keep their default rows.
Settings with(std::initializer_list<std::pair<SettingSlot, uint8_t>> changes) {
    Settings settings = DEFAULT_SETTINGS;
    for (const auto& [slot, row] : changes) settings[slot] = row;
    return settings;
}

// The stream PROGRAM MACRO writes for `settings` as the first action of a run.
Bytes program_macro_bytes(const Settings& settings) {
    // Uses a state and a directory of its own, so that nothing from the calling test gets into the
    // bytes. The image has to be encoded from the settings first, as the menus do it after a
    // change; setting the rows alone would leave the old image in place.
    MainState state;
    state.settings = settings;
    state.eds_image = encode_eds(settings);
    TempDirectory dir;
    DirectoryMacroStore store{dir.path()};
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(write_macro_file(state, store, 1).saved);
    return read_bytes(dir.file("MACRO1.ZBL"));
}

// ---- value matching ----

struct ValueCase {
    // One SETTING=VALUE word and the complete settings it must lead to from the defaults.
    const char* word;
    Settings want;
};

// The wanted numbers are menu rows, two apart. For most settings position p is row 2p, so code
// page 4 is row 8. The first font page begins at row 4, which puts fonts 1 to 7 on rows 4 to 16.
// Fonts 8 to 16 are on the second page at rows 2 to 18, with the first page set to its row 18.
const ValueCase VALUE_CASES[] = {
    {"emulation=ibm", with({{EMULATION, 4}})},
    {"emulation=IBM", with({{EMULATION, 4}})},
    {"emulation=Standard/Epson", with({{EMULATION, 2}})},
    {"emulation=s", with({{EMULATION, 2}})},
    {"emulation=2", with({{EMULATION, 4}})},
    {"ram-usage=download", with({{RAM_USAGE, 4}})},
    {"ram-usage=d", with({{RAM_USAGE, 4}})},
    {"graphics-dir=uni", with({{GRAPHICS_DIR, 4}})},
    {"character-set=italics", with({{CHARACTER_SET, 2}})},
    {"character-set=GRAPHICS/#2", with({{CHARACTER_SET, 4}})},
    {"optional-asf=installed", with({{OPTIONAL_ASF, 2}})},
    {"optional-asf=not", with({{OPTIONAL_ASF, 4}})},
    {"paper-out=disabled", with({{PAPER_OUT, 4}})},
    {"print-area=type-b", with({{PRINT_AREA, 4}})},
    {"auto-lf=enabled", with({{AUTO_LF, 2}})},
    {"multi-part=e", with({{MULTI_PART, 2}})},
    {"tear-off=1", with({{TEAR_OFF, 2}})},
    {"code-page=850", with({{CODE_PAGE, 4}})},
    {"code-page=#863", with({{CODE_PAGE, 10}})},
    {"code-page=CODE PAGE #865", with({{CODE_PAGE, 12}})},
    {"code-page=861", with({{CODE_PAGE, 8}})},
    {"code-page=7", with({{CODE_PAGE, 14}})},
    {"code-page=1", with({{CODE_PAGE, 2}})},
    // A number from 1 to N is a position, although "437" begins with 4 and five code pages with 8.
    {"code-page=4", with({{CODE_PAGE, 8}})},
    {"code-page=8", with({{CODE_PAGE, 16}})},
    {"code-page=43", with({{CODE_PAGE, 2}})},
    {"intl-set=usa", with({{INTL_SET, 2}})},
    {"intl-set=denmark", with({{INTL_SET, 10}})},
    {"intl-set=Spain-I", with({{INTL_SET, 16}})},
    {"page-length=a4", with({{PAGE_LENGTH, 4}})},
    {"page-length=8", with({{PAGE_LENGTH, 6}})},  // "8 INCH", not a ninth position
    {"page-length=12", with({{PAGE_LENGTH, 8}})},
    {"page-length=4", with({{PAGE_LENGTH, 8}})},
    {"page-length=1", with({{PAGE_LENGTH, 2}})},
    {"page-length=11", with({{PAGE_LENGTH, 2}})},
    {"print-mode=10 cpi lq", with({{PRINT_MODE, 8}})},
    {"print-mode=17", with({{PRINT_MODE, 6}})},
    {"print-mode=10cpihs", with({{PRINT_MODE, 4}})},
    {"font=tms", with({{FONT_PAGE1, 4}})},
    {"font=courier", with({{FONT_PAGE1, 8}})},
    {"font=7", with({{FONT_PAGE1, 16}})},
    // Equal to "ORATOR", so not ambiguous although "ORATOR-2" begins with it.
    {"font=orator", with({{FONT_PAGE1, 18}, {FONT_PAGE2, 2}})},
    {"font=orator-2", with({{FONT_PAGE1, 18}, {FONT_PAGE2, 4}})},
    {"font=8", with({{FONT_PAGE1, 18}, {FONT_PAGE2, 2}})},
    {"font=code 39", with({{FONT_PAGE1, 18}, {FONT_PAGE2, 18}})},
    {"font=16", with({{FONT_PAGE1, 18}, {FONT_PAGE2, 18}})},
};

TEST(CommandValues, EachWordSetsItsSlot) {
    for (const ValueCase& c : VALUE_CASES) {
        Settings settings = DEFAULT_SETTINGS;
        const Args words{c.word};
        const std::optional<std::string> error = apply_assignments(words, settings);
        // The text after << is evaluated only when the check fails, so `*error` is read only when
        // there is an error to read.
        EXPECT_FALSE(error) << c.word << ": " << *error;
        for (std::size_t slot = 0; slot < SETTING_SLOT_COUNT; ++slot) {
            // All slots are compared, so a word that also changed a setting it does not name is
            // caught. The casts make a mismatch print as numbers instead of characters.
            EXPECT_EQ(int(settings[slot]), int(c.want[slot])) << c.word << ": slot " << slot;
        }
    }
}

// Every item by its own text and by its position, except the two "RESERVED" code pages, which only
// their positions tell apart.
TEST(CommandValues, EveryMenuItemIsReachedByTextAndPosition) {
    for (const NamedSetting& setting : named_settings()) {
        for (std::size_t i = 0; i < setting.choices.size(); ++i) {
            const SettingChoice& choice = setting.choices[i];
            const std::string by_text = std::string(setting.name) + "=" + choice.text;
            // Positions count from 1 in the order of the choices, so the index goes up by one: the
            // first choice is reached by "=1".
            const std::string by_position = std::string(setting.name) + "=" + std::to_string(i + 1);
            for (const std::string& word : {by_text, by_position}) {
                Settings settings = DEFAULT_SETTINGS;
                const std::optional<std::string> error = apply_assignments(Args{word}, settings);
                // Two code pages share this text, so the word cannot decide between them and has
                // to be refused. Their positions, 7 and 8, still work and go through the checks
                // below.
                if (word == by_text && std::string_view(choice.text) == "RESERVED") {
                    EXPECT_TRUE(error) << word << " should be ambiguous";
                    continue;
                }
                ASSERT_FALSE(error) << word << ": " << *error;
                EXPECT_EQ(settings[choice.slot], choice.row) << word;
                if (choice.slot == FONT_PAGE2) {
                    // A font of the second page takes two slots: its own row there and the "MORE
                    // FONTS" row on the first page. Without the second of these the settings would
                    // still name a font of the first page.
                    EXPECT_EQ(settings[FONT_PAGE1], MORE_FONTS_ROW) << word;
                }
            }
        }
    }
}

TEST(CommandValues, NamesCoverEveryPrinterSettingOnce) {
    // The order counts as well as the names: `make --list` and the "settings:" part of the error
    // messages are checked against the same sequence further down.
    const char* const want[] = {"emulation", "ram-usage",  "graphics-dir", "character-set", "optional-asf",
                                "paper-out", "print-area", "auto-lf",      "multi-part",    "tear-off",
                                "code-page", "intl-set",   "page-length",  "print-mode",    "font"};
    ASSERT_EQ(named_settings().size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_STREQ(named_settings()[i].name, want[i]);
    // The font spans both pages, without "MORE FONTS", which is no font.
    const NamedSetting& font = named_settings().back();
    // Seven fonts from the first page and nine from the second make the 16.
    ASSERT_EQ(font.choices.size(), 16u);
    for (const SettingChoice& choice : font.choices) EXPECT_STRNE(choice.text, "MORE FONTS");
}

// ---- make ----

class CommandFiles : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    TempDirectory dir;
};

// The words given to `make` and the settings they stand for. The second goes through the menus'
// own macro writer, which gives the bytes to compare with.
struct MakeCase {
    Args settings;
    Settings want;
};

TEST_F(CommandFiles, MakeWritesWhatProgramMacroWrites) {
    const MakeCase cases[] = {
        {{}, DEFAULT_SETTINGS},
        {{"ram-usage=download"}, with({{RAM_USAGE, 4}})},
        {{"emulation=ibm", "character-set=italics", "code-page=865", "intl-set=denmark"},
         with({{EMULATION, 4}, {CHARACTER_SET, 2}, {CODE_PAGE, 12}, {INTL_SET, 10}})},
        {{"multi-part=enabled", "paper-out=disabled", "tear-off=enabled", "print-area=type b",
          "auto-lf=enabled", "optional-asf=installed", "graphics-dir=uni"},
         with({{MULTI_PART, 2},
               {PAPER_OUT, 4},
               {TEAR_OFF, 2},
               {PRINT_AREA, 4},
               {AUTO_LF, 2},
               {OPTIONAL_ASF, 2},
               {GRAPHICS_DIR, 4}})},
        {{"print-mode=10 cpi lq", "page-length=8", "font=cinema"},
         with({{PRINT_MODE, 8}, {PAGE_LENGTH, 6}, {FONT_PAGE1, 18}, {FONT_PAGE2, 16}})},
    };
    // The cases share one output name, so from the second round on `make` also has to replace the
    // file of the round before.
    for (const MakeCase& c : cases) {
        Args args{"make"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        args.insert(args.end(), {"-o", path("OUT.ZBL")});
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << joined(args) << ": " << r.err;
        // A successful `make` is silent on both streams; joining them checks both at once.
        EXPECT_EQ(r.out + r.err, "") << joined(args);
        EXPECT_TRUE(same_bytes(read_bytes(path("OUT.ZBL")), program_macro_bytes(c.want))) << joined(args);
    }
}

TEST_F(CommandFiles, MakeOfTheDefaultsIsTheTemplateAndReplacesAnOldFile) {
    // The old file is 50 bytes, longer than the 35 that replace it, so writing over its beginning
    // without cutting it off would leave a tail and fail the comparison.
    write_bytes(path("MACRO2.ZBL"), counting_bytes(50));
    for (const Args& args :
         {Args{"make", "-o", path("MACRO2.ZBL")}, Args{"make", "--output=" + path("MACRO2.ZBL")},
          Args{"make", "-o" + path("MACRO2.ZBL")}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << joined(args) << ": " << r.err;
        EXPECT_TRUE(same_bytes(read_bytes(path("MACRO2.ZBL")), bytes_of(COMMAND_STREAM_TEMPLATE)))
            << joined(args);
        // The complete list of names in the directory is compared, so a helper file left beside
        // the result is noticed under whatever name it has.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"MACRO2.ZBL"}) << "no temporary file is left";
        // Puts the long old file back, so that each of the three spellings of the option has
        // something to replace.
        write_bytes(path("MACRO2.ZBL"), counting_bytes(50));
    }
}

// A command line that must be refused and the one line it must print, without the newline.
struct BadCase {
    Args args;
    std::string line;
};

// The tail of the messages about an unknown or malformed setting. These lists are written out here
// instead of being built from named_settings(), so a change to a name, an order or a default has
// to be made here too.
const std::string SETTING_NAMES =
    "settings: emulation, ram-usage, graphics-dir, character-set, optional-asf, paper-out, print-area, "
    "auto-lf, "
    "multi-part, tear-off, code-page, intl-set, page-length, print-mode, font";
const std::string EMULATION_VALUES = "values: 1 \"STANDARD/EPSON\" (default), 2 \"IBM\"";
const std::string CODE_PAGE_VALUES =
    "values: 1 \"CODE PAGE #437\" (default), 2 \"CODE PAGE #850\", 3 \"CODE PAGE #860\", 4 \"CODE PAGE "
    "#861\", "
    "5 \"CODE PAGE #863\", 6 \"CODE PAGE #865\", 7 \"RESERVED\", 8 \"RESERVED\"";
const std::string FONT_VALUES =
    "values: 1 \"TMS-ROMN\" (default), 2 \"SANSERIF\", 3 \"COURIER\", 4 \"PRESTIGE\", 5 \"SCRIPT\", 6 "
    "\"OCR-B\", "
    "7 \"OCR-A\", 8 \"ORATOR\", 9 \"ORATOR-2\", 10 \"TW-LIGHT\", 11 \"LETTER-G\", 12 \"BLIPPO\", 13 "
    "\"HELVET\", "
    "14 \"OPTIMO\", 15 \"CINEMA\", 16 \"CODE 39\"";
const std::string PAGE_LENGTH_VALUES =
    "values: 1 \"11 INCH\" (default), 2 \"A4 SIZE\", 3 \"8 INCH\", 4 \"12 INCH\"";

// Covers the limits of the matching. Setting names are compared with their case, values without
// it. A value has to match from the beginning, so "inch" does not find "11 INCH". A number past
// the last position is no match, as 3 of 2 or 17 of 16, and a beginning shared by several texts is
// an error that lists them. A newline in the value is shown as "?", which keeps the message on one
// line.
TEST_F(CommandFiles, MakeRefusesBadInputWithOneLineAndWritesNothing) {
    const std::string out = path("OUT.ZBL");
    const BadCase cases[] = {
        {{"make", "colour=blue", "-o", out}, "eds-setup: make: unknown setting 'colour'; " + SETTING_NAMES},
        {{"make", "EMULATION=ibm", "-o", out},
         "eds-setup: make: unknown setting 'EMULATION'; " + SETTING_NAMES},
        {{"make", "ibm", "-o", out}, "eds-setup: make: 'ibm' is not SETTING=VALUE; " + SETTING_NAMES},
        {{"make", "=ibm", "-o", out}, "eds-setup: make: unknown setting ''; " + SETTING_NAMES},
        {{"make", "emulation=nec", "-o", out},
         "eds-setup: make: emulation: 'nec' matches no value; " + EMULATION_VALUES},
        {{"make", "emulation=", "-o", out},
         "eds-setup: make: emulation: '' matches no value; " + EMULATION_VALUES},
        {{"make", "emulation=--", "-o", out},
         "eds-setup: make: emulation: '--' matches no value; " + EMULATION_VALUES},
        {{"make", "emulation=3", "-o", out},
         "eds-setup: make: emulation: '3' matches no value; " + EMULATION_VALUES},
        {{"make", "emulation=0", "-o", out},
         "eds-setup: make: emulation: '0' matches no value; " + EMULATION_VALUES},
        {{"make", "emulation=nec\n", "-o", out},
         "eds-setup: make: emulation: 'nec?' matches no value; " + EMULATION_VALUES},
        {{"make", "font=ocr", "-o", out},
         "eds-setup: make: font: 'ocr' matches more than one value (6 \"OCR-B\", 7 \"OCR-A\"); " +
             FONT_VALUES},
        {{"make", "font=more fonts", "-o", out},
         "eds-setup: make: font: 'more fonts' matches no value; " + FONT_VALUES},
        {{"make", "font=17", "-o", out}, "eds-setup: make: font: '17' matches no value; " + FONT_VALUES},
        {{"make", "code-page=reserved", "-o", out},
         "eds-setup: make: code-page: 'reserved' matches more than one value (7 \"RESERVED\", 8 "
         "\"RESERVED\"); " +
             CODE_PAGE_VALUES},
        {{"make", "code-page=86", "-o", out},
         "eds-setup: make: code-page: '86' matches more than one value (3 \"CODE PAGE #860\", 4 \"CODE PAGE "
         "#861\", 5 \"CODE PAGE #863\", 6 \"CODE PAGE #865\"); " +
             CODE_PAGE_VALUES},
        {{"make", "page-length=inch", "-o", out},
         "eds-setup: make: page-length: 'inch' matches no value; " + PAGE_LENGTH_VALUES},
        {{"make", "font=courier", "font=cinema", "-o", out}, "eds-setup: make: setting 'font' given twice"},
        {{"make", "emulation=ibm", "ram-usage=x", "-o", out},
         "eds-setup: make: ram-usage: 'x' matches no value; values: 1 \"BUFFER\" (default), 2 \"DOWNLOAD\""},
        {{"make", "emulation=ibm"}, "eds-setup: make: needs -o FILE"},
        {{"make", "emulation=ibm", "-o"}, "eds-setup: make: option '-o' needs a FILE"},
        {{"make", "-o", ""}, "eds-setup: make: option '-o' needs a FILE"},
        {{"make", "--output="}, "eds-setup: make: option '-o' needs a FILE"},
        {{"make", "-x", "-o", out}, "eds-setup: make: unknown option '-x'"},
        {{"make", "--lists"}, "eds-setup: make: unknown option '--lists'"},
        {{"make", "--list", "-o", out}, "eds-setup: make: --list takes no settings and no -o"},
        {{"make", "--list", "font=courier"}, "eds-setup: make: --list takes no settings and no -o"},
    };
    for (const BadCase& c : cases) {
        // Status 2 stands for a command line that is wrong in itself; the tests for files and
        // printers that fail expect 1.
        EXPECT_TRUE(one_line_error(run(c.args), 2, c.line)) << joined(c.args);
        // The output name is valid in most of the cases, so an empty directory shows that the
        // arguments are checked before a file is created.
        EXPECT_TRUE(dir.names().empty()) << joined(c.args) << " wrote a file";
    }
}

TEST_F(CommandFiles, MakeThatCannotWriteSaysWhyAndLeavesNothing) {
    // The directory serves two purposes: it is the target that cannot be replaced by a file, and
    // it is the one name that may be there afterwards.
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    const BadCase cases[] = {
        {{"make", "-o", path("missing/OUT.ZBL")},
         "eds-setup: " + path("missing/OUT.ZBL") + ": not written: No such file or directory"},
        {{"make", "-o", path("sub")}, "eds-setup: " + path("sub") + ": not written: Is a directory"},
    };
    for (const BadCase& c : cases) {
        EXPECT_TRUE(one_line_error(run(c.args), 1, c.line)) << joined(c.args);
        // Still just "sub": an attempt that failed has to take away whatever it had created on the
        // way.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"sub"}) << joined(c.args);
    }
}

TEST(CommandMake, ListGivesEverySettingWithItsValues) {
    const Outcome r = run({"make", "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    // The output is cut into lines first, so that their number can be compared with the number of
    // settings before single lines are looked at by index.
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), named_settings().size()) << r.out;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i].starts_with(std::string(named_settings()[i].name) + ": 1 \"")) << got[i];
    }
    EXPECT_EQ(got.front(), "emulation: 1 \"STANDARD/EPSON\" (default), 2 \"IBM\"");
    // Here the default is the second value, so the mark has to follow the default settings and not
    // the first position.
    EXPECT_EQ(got[3], "character-set: 1 \"ITALICS /#1\", 2 \"GRAPHICS/#2\" (default)");
    // The list and the error messages describe the values in the same words. Taking off "values: "
    // leaves the text that follows the setting's name in the list.
    EXPECT_EQ(got.back(), "font: " + FONT_VALUES.substr(std::string("values: ").size()));
}

// ---- show ----

// The preview dialog as the menus draw it: body at screen (32, 4), labels at column 35 and values at
// column 56 of rows 6 to 20.
bool preview_on(const Screen& screen) {
    // Recognises the dialog by its title, 37 characters from column 34 to column 70 of row 5.
    return text_at(screen, 34, 5, 37) == "***********  EDS PREVIEW  ***********";
}

// Reads the dialog back as the lines `show` prints. A row has a label of 21 columns from 35 to 55
// and a value of 15 columns from 56 to 70, which the two pieces join without a gap.
std::vector<std::string> preview_lines_on(const Screen& screen) {
    std::vector<std::string> lines;
    for (int row = 6; row < 6 + static_cast<int>(PREVIEW_LINE_COUNT); ++row) {
        std::string value = text_at(screen, 56, row, 15);
        // Cuts the blanks that fill the value's field. For a field of blanks alone
        // find_last_not_of gives npos, and npos + 1 wraps to 0, so the value becomes empty. The
        // label keeps its last blank, which separates it from the value.
        value.erase(value.find_last_not_of(' ') + 1);
        lines.push_back(text_at(screen, 35, row, 21) + value);
    }
    return lines;
}

// Draws the preview directly on a console, without running the menus, so the script of the device
// can stay empty. The frame and labels come first and the values are then written into them.
std::vector<std::string> dialog_lines(const EdsImage& image) {
    ScriptedDevice device;
    Console console(device);
    draw_eds_preview(console);
    show_eds_values(console, image);
    return preview_lines_on(console.screen());
}

// The blocks of `show` output: each a name line, fifteen preview lines and the bytes line.
std::vector<std::vector<std::string>> blocks_of(const std::string& out) {
    // There is one block from the start and an empty line opens another, so blank lines separate
    // the blocks and do not end them. Output with no text at all still gives one block, an empty
    // one.
    std::vector<std::vector<std::string>> blocks(1);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            blocks.emplace_back();
        } else {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

// What `show` prints for the template below the line with the file name: fifteen settings and the
// five bytes. The name is left out because each test puts its own path in front.
const char* const DEFAULT_SHOWN =
    "EMULATION -------- : STANDARD/EPSON\n"
    "RAM USAGE -------- : INPUT BUFFER\n"
    "AUTO LF WITH CR -- : DISABLED\n"
    "AUTO SHEET FEEDER  : NOT INSTALLED\n"
    "GRAPHICS DIRECTION : BI-DIRECTIONAL\n"
    "MULTI-PART MODE -- : DISABLED\n"
    "PAPER-OUT DETECTOR : ENABLED\n"
    "SHORT TEAR OFF ----: DISABLED\n"
    "PRINTABLE AREA ----: TYPE A\n"
    "PRINT MODE --------: 10 CPI DRAFT\n"
    "PAGE LENGTH ------ : 11 INCH\n"
    "CHARACTER TABLE -- : GRAPHICS\n"
    "IBM CODE PAGE ---- : #437\n"
    "INTL. CHARACTER SET: N/A\n"
    "LETTER QUALITY FONT: TMS-ROMN\n"
    "EDS BYTES 1,0,3,2,5: 00 00 00 00 00\n";

TEST_F(CommandFiles, ShowPrintsTheFifteenLinesAndTheBytes) {
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    const Outcome r = run({"show", path("MACRO1.ZBL")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The whole output is compared as one string, so blanks at the ends of lines and a surplus
    // empty line count too.
    EXPECT_EQ(r.out, path("MACRO1.ZBL") + ":\n" + DEFAULT_SHOWN);
}

// Files as PROGRAM MACRO writes them, shown with the dialog's own labels and texts.
TEST_F(CommandFiles, ShowOfMacroFilesHasTheDialogTexts) {
    const Settings cases[] = {
        DEFAULT_SETTINGS,
        with({{EMULATION, 4}, {RAM_USAGE, 4}, {AUTO_LF, 2}, {OPTIONAL_ASF, 2}, {GRAPHICS_DIR, 4}}),
        with({{MULTI_PART, 2},
              {PAPER_OUT, 4},
              {TEAR_OFF, 2},
              {PRINT_AREA, 4},
              {PRINT_MODE, 4},
              {PAGE_LENGTH, 4}}),
        with({{CHARACTER_SET, 2}, {INTL_SET, 16}, {FONT_PAGE1, 18}, {FONT_PAGE2, 4}}),
        with({{EMULATION, 4}, {CHARACTER_SET, 2}, {CODE_PAGE, 16}, {FONT_PAGE1, 14}}),
    };
    DirectoryMacroStore store{dir.path()};
    Args args{"show"};
    std::vector<EdsImage> images;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        MainState state;
        state.settings = cases[i];
        state.eds_image = encode_eds(cases[i]);
        // Case i goes into macro i + 1, because the macros are numbered from 1. The path and the
        // image are kept in the same order for the comparison after the run.
        ASSERT_TRUE(write_macro_file(state, store, static_cast<int>(i + 1)).saved);
        args.push_back(store.path_of(static_cast<int>(i + 1)));
        images.push_back(state.eds_image);
    }
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto blocks = blocks_of(r.out);
    ASSERT_EQ(blocks.size(), images.size()) << r.out;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::vector<std::string>& block = blocks[i];
        // A line with the name, fifteen with settings and one with the bytes make 17.
        ASSERT_EQ(block.size(), 2 + PREVIEW_LINE_COUNT) << r.out;
        // args[0] is the command word itself, so the file of case i is args[i + 1].
        EXPECT_EQ(block.front(), args[i + 1] + ":");
        const std::vector<std::string> dialog = dialog_lines(images[i]);
        for (std::size_t line = 0; line < PREVIEW_LINE_COUNT; ++line) {
            EXPECT_EQ(block[1 + line], dialog[line]) << args[i + 1] << ", line " << line + 1;
        }
        // eds_values gives the bytes in the order they are sent, which is the order 1,0,3,2,5
        // named in the label of the line.
        const std::array<uint8_t, 5> five = eds_values(images[i]);
        const Bytes values(five.begin(), five.end());
        EXPECT_EQ(block.back(), "EDS BYTES 1,0,3,2,5: " + hex(values)) << args[i + 1];
    }
}

TEST_F(CommandFiles, ShowNamesEachUnreadableFileAndStillShowsTheOthers) {
    write_bytes(path("good1"), bytes_of(COMMAND_STREAM_TEMPLATE));
    // One byte less than the 35 of a stream, the largest size that still has to be refused.
    write_bytes(path("short"), counting_bytes(34));
    write_bytes(path("empty"), {});
    Bytes longer = bytes_of(command_stream_for({0x80, 0, 0, 0, 0}));
    // Five more bytes make the file 40 long. They are 0xFF so that they would be seen if they were
    // taken for values; only the first 35 bytes count.
    longer.insert(longer.end(), 5, 0xFF);
    write_bytes(path("long"), longer);
    ASSERT_TRUE(make_fifo(path("fifo")));
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);

    const Args args{"show",       path("good1"), path("short"), path("missing"),
                    path("long"), path("empty"), path("fifo"),  path("dir")};
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the
    // command runs through a helper that keeps such a wait from hanging the test.
    const Outcome r = without_waiting_on(path("fifo"), [&] { return run(args); });
    EXPECT_EQ(r.status, 1);
    // The errors come in the order of the arguments, one line for each file. The good files
    // between them are still shown, and the status is 1 because at least one file failed.
    EXPECT_EQ(r.err, "eds-setup: " + path("short") + ": too short: 34 of 35 bytes\n" + "eds-setup: " +
                         path("missing") + ": No such file or directory\n" + "eds-setup: " + path("empty") +
                         ": too short: 0 of 35 bytes\n" + "eds-setup: " + path("fifo") +
                         ": Not a regular file\n" + "eds-setup: " + path("dir") + ": Is a directory\n");
    const auto blocks = blocks_of(r.out);
    ASSERT_EQ(blocks.size(), 2u) << r.out;
    EXPECT_EQ(blocks[0].front(), path("good1") + ":");
    EXPECT_EQ(blocks[1].front(), path("long") + ":");
    EXPECT_EQ(blocks[1][1], "EMULATION -------- : IBM") << "the first 35 bytes of a longer file";
    EXPECT_EQ(blocks[1].back(), "EDS BYTES 1,0,3,2,5: 80 00 00 00 00");
}

TEST_F(CommandFiles, ShowRefusesBadArguments) {
    // The file exists, so the refusals below are due to the options and not to a missing file.
    write_bytes(path("-x"), bytes_of(COMMAND_STREAM_TEMPLATE));
    const BadCase cases[] = {
        {{"show"}, "eds-setup: show: needs at least one FILE"},
        {{"show", "--json"}, "eds-setup: show: needs at least one FILE"},
        {{"show", "--jsn", path("-x")}, "eds-setup: show: unknown option '--jsn'"},
        {{"show", path("-x"), "-j"}, "eds-setup: show: unknown option '-j'"},
    };
    for (const BadCase& c : cases) EXPECT_TRUE(one_line_error(run(c.args), 2, c.line)) << joined(c.args);

    // After "--" a name that looks like an option is a file.
    const std::string cwd = std::filesystem::current_path();
    // The name has to begin with "-" to look like an option, which a full path does not, so the
    // command must run inside the directory.
    std::filesystem::current_path(dir.path());
    const Outcome r = run({"show", "--", "-x"});
    // Goes back before the results are checked: the working directory belongs to the whole
    // process, and later tests would otherwise start in a directory that is gone.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("-x:\n") + DEFAULT_SHOWN);
}

TEST_F(CommandFiles, ShowJsonGivesOneObjectPerLine) {
    // A quote and a newline are both allowed in a file name and both have to be escaped in JSON.
    write_bytes(path("a\"b\nc"), bytes_of(command_stream_for({0xF8, 0xE8, 0xE0, 0x90, 0x10})));
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    // The option stands between the files and still applies to the one before it.
    const Outcome r = run({"show", path("MACRO1.ZBL"), "--json", path("missing"), path("a\"b\nc")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "eds-setup: " + path("missing") + ": No such file or directory\n");
    const std::string first =
        "{\"file\":\"" + path("MACRO1.ZBL") +
        "\",\"preview\":["
        "{\"label\":\"EMULATION -------- : \",\"value\":\"STANDARD/EPSON\"},"
        "{\"label\":\"RAM USAGE -------- : \",\"value\":\"INPUT BUFFER\"},"
        "{\"label\":\"AUTO LF WITH CR -- : \",\"value\":\"DISABLED\"},"
        "{\"label\":\"AUTO SHEET FEEDER  : \",\"value\":\"NOT INSTALLED\"},"
        "{\"label\":\"GRAPHICS DIRECTION : \",\"value\":\"BI-DIRECTIONAL\"},"
        "{\"label\":\"MULTI-PART MODE -- : \",\"value\":\"DISABLED\"},"
        "{\"label\":\"PAPER-OUT DETECTOR : \",\"value\":\"ENABLED\"},"
        "{\"label\":\"SHORT TEAR OFF ----: \",\"value\":\"DISABLED\"},"
        "{\"label\":\"PRINTABLE AREA ----: \",\"value\":\"TYPE A\"},"
        "{\"label\":\"PRINT MODE --------: \",\"value\":\"10 CPI DRAFT\"},"
        "{\"label\":\"PAGE LENGTH ------ : \",\"value\":\"11 INCH\"},"
        "{\"label\":\"CHARACTER TABLE -- : \",\"value\":\"GRAPHICS\"},"
        "{\"label\":\"IBM CODE PAGE ---- : \",\"value\":\"#437\"},"
        "{\"label\":\"INTL. CHARACTER SET: \",\"value\":\"N/A\"},"
        "{\"label\":\"LETTER QUALITY FONT: \",\"value\":\"TMS-ROMN\"}],"
        "\"eds\":{\"eds1\":\"00\",\"eds0\":\"00\",\"eds3\":\"00\",\"eds2\":\"00\",\"eds5\":\"00\"}}";
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // Two objects for three files, as the missing one is reported on standard error alone. The
    // newline in the last name would make a third line here if it were written unescaped.
    ASSERT_EQ(got.size(), 2u) << r.out;
    EXPECT_EQ(got[0], first);
    // In the output the quote has become a backslash and a quote, and the newline a backslash and
    // an "n".
    EXPECT_TRUE(got[1].starts_with("{\"file\":\"" + path("a\\\"b\\nc") + "\",")) << got[1];
    EXPECT_NE(got[1].find("{\"label\":\"IBM CODE PAGE ---- : \",\"value\":\"#863\"}"), std::string::npos)
        << got[1];
    // Five different bytes, so each one must appear under its own key; two that were swapped would
    // show.
    EXPECT_TRUE(got[1].ends_with(
        "\"eds\":{\"eds1\":\"F8\",\"eds0\":\"E8\",\"eds3\":\"E0\",\"eds2\":\"90\",\"eds5\":\"10\"}}"))
        << got[1];
}

// Valid UTF-8 passes through unchanged and control characters become escapes. Each byte that is
// not part of a valid sequence becomes one U+FFFD of its own: a three-byte surrogate gives three,
// and a sequence cut short after two bytes gives two, with the letter after it kept.
TEST(CommandJson, StringsAreEscapedAndKeptValidUtf8) {
    struct Case {
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"MACRO1.ZBL", "\"MACRO1.ZBL\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8\""},
        {"\xFF", "\"\\ufffd\""},
        {"\x80x", "\"\\ufffdx\""},
        {"\xC0\x80", "\"\\ufffd\\ufffd\""},                        // overlong NUL
        {"\xE0\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\""},             // overlong "/"
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a UTF-16 surrogate
        {"\xE2\x82", "\"\\ufffd\\ufffd\""},                        // cut short at the end
        {"\xE2\x82x", "\"\\ufffd\\ufffdx\""},                      // cut short before a letter
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(json_string(c.text), c.want) << hex(Bytes(c.text.begin(), c.text.end()));
}

// A stream whose every write fails, as standard output on a full disk.
class FailingBuffer final : public std::streambuf {
  protected:
    // A stream sends single characters through overflow and longer runs through xsputn. Reporting
    // failure from both puts the stream into its error state however the command writes.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(CommandFiles, OutputThatCannotBeWrittenIsAFailure) {
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    for (const Args& args : {Args{"show", path("MACRO1.ZBL")}, Args{"show", "--json", path("MACRO1.ZBL")},
                             Args{"make", "--list"}}) {
        FailingBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        // Calls run_command directly because run() supplies string streams, which would take the
        // output.
        EXPECT_EQ(run_command(args, out, err), 1) << joined(args);
        EXPECT_EQ(err.str(), "eds-setup: standard output could not be written\n") << joined(args);
    }
}

// ---- program ----

// Hands out ports that forward to one RecordingPort, and keeps the targets asked for.
class Printer {
  public:
    // The function made here keeps a pointer to this Printer, so the Printer has to outlive the
    // command that uses it.
    PortMaker maker() {
        return [this](const std::string& target) -> std::unique_ptr<PrinterPort> {
            targets.push_back(target);
            // The command owns the port it is given and destroys it when it is done. It gets a
            // forwarding object, and the RecordingPort behind it stays here with its record for
            // the checks afterwards.
            return std::make_unique<Forwarding>(port);
        };
    }
    RecordingPort port;
    std::vector<std::string> targets;

  private:
    // Holds a reference and no state, so several ports made by one maker would add to the same
    // record.
    class Forwarding final : public PrinterPort {
      public:
        explicit Forwarding(PrinterPort& to) : to_(to) {}
        PortResult open_port() override { return to_.open_port(); }
        PortStatus read_printer_status() override { return to_.read_printer_status(); }
        ByteResult print_byte(uint8_t byte) override { return to_.print_byte(byte); }
        PortResult finish_sending() override { return to_.finish_sending(); }
        void close_port() override { to_.close_port(); }

      private:
        PrinterPort& to_;
    };
};

TEST_F(CommandFiles, ProgramSendsTheFileImageBetweenTheConstantSequences) {
    // Fixed bytes unlike the template: only the five values at their offsets reach the printer.
    const Bytes file = counting_bytes(35);
    write_bytes(path("MACRO5.ZBL"), file);
    CommandStream stream{};
    // The file has exactly the 35 bytes of a CommandStream, which the copy needs because it does
    // not check the room at its destination.
    std::copy(file.begin(), file.end(), stream.begin());
    const CommandStream want = command_stream_for(image_from_command_stream(stream));

    struct Case {
        Args args;
        const char* target;
    };
    // The target is /dev/lp0 without the option, both spellings of the option are accepted on
    // either side of the file, and of two the last one counts.
    const Case cases[] = {
        {{"program", path("MACRO5.ZBL")}, "/dev/lp0"},
        {{"program", path("MACRO5.ZBL"), "--port", "socket://printer:9100"}, "socket://printer:9100"},
        {{"program", "--port=file:/tmp/out", path("MACRO5.ZBL")}, "file:/tmp/out"},
        {{"program", "--port", "/dev/lp1", "--port", "/dev/usb/lp0", path("MACRO5.ZBL")}, "/dev/usb/lp0"},
    };
    for (const Case& c : cases) {
        Printer printer;
        const Outcome r = run(c.args, printer.maker());
        EXPECT_EQ(r.status, 0) << joined(c.args) << ": " << r.err;
        EXPECT_EQ(r.out + r.err, "") << joined(c.args);
        EXPECT_EQ(printer.targets, std::vector<std::string>{c.target}) << joined(c.args);
        EXPECT_TRUE(same_bytes(printer.port.sent(), want)) << joined(c.args);
        // One status read before the bytes is enough; the printer is not asked again while they go
        // out or at the end.
        EXPECT_EQ(printer.port.status_reads(), 1) << joined(c.args);
        EXPECT_FALSE(printer.port.is_open()) << joined(c.args);
    }
}

TEST_F(CommandFiles, ProgramOfAMenuMadeFileSendsWhatProgramEdsSends) {
    // COMMAND MENU > RAM USAGE > DOWNLOAD, back, SAVE > PROGRAM MACRO > MACRO #1, confirmed; then
    // PROGRAM EDS and Enter in the same save menu.
    ScriptedDevice device;
    device.enter().down().enter().down().left().left().down(5).enter().down().enter().down().enter().enter();
    device.up().enter().enter();
    Console console(device);
    MainState state;
    RecordingPort menu_port;
    DirectoryMacroStore store{dir.path()};
    // The run ends because the script is used up after the printer has been programmed, hence
    // INPUT_CLOSED and not FINISHED.
    EXPECT_EQ(run_eds_setup(console, state, menu_port, store), RunEnd::INPUT_CLOSED);
    ASSERT_EQ(dir.names(), std::vector<std::string>{"MACRO1.ZBL"});
    // Exactly one attempt shows that saving the macro sent nothing and that PROGRAM EDS sent once.
    ASSERT_EQ(menu_port.attempts().size(), 1u) << "PROGRAM EDS in the menus";

    Printer printer;
    const Outcome r = run({"program", store.path_of(1)}, printer.maker());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_bytes(printer.port.sent(), menu_port.attempts()[0]));
    // DOWNLOAD is the one change from the defaults, and it sets 0x40 in the first value. This
    // fixed image makes sure the two ways are not just equally wrong.
    const EdsImage download{0x40, 0, 0, 0, 0};
    EXPECT_TRUE(same_bytes(printer.port.sent(), command_stream_for(download)));
}

TEST_F(CommandFiles, ProgramStatusesFollowTheTwoBits) {
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    struct Case {
        uint8_t status;
        const char* refusal;  // nullptr: accepted
    };
    // Bit 0x80 must be set and bit 0x40 clear; the other bits do not matter. 0xB0 and 0x89 have
    // more bits set and are accepted. 0xD0 has 0x80 but also 0x40, so it is refused for the
    // acknowledge; 0x10 lacks 0x80 and is busy.
    const Case cases[] = {
        {0x90, nullptr},
        {0x80, nullptr},
        {0xB0, nullptr},
        {0x89, nullptr},
        {0xD0, "status 0xD0: acknowledge set"},
        {0x10, "status 0x10: printer busy"},
    };
    for (const Case& c : cases) {
        Printer printer;
        printer.port.statuses({c.status});
        const Outcome r = run({"program", path("MACRO1.ZBL")}, printer.maker());
        const std::string name = "status " + hex(Bytes{c.status});
        if (c.refusal == nullptr) {
            EXPECT_EQ(r.status, 0) << name << ": " << r.err;
            EXPECT_EQ(printer.port.sent().size(), COMMAND_STREAM_SIZE) << name;
        } else {
            EXPECT_TRUE(
                one_line_error(r, 1, std::string("eds-setup: printer not ready, nothing sent: ") + c.refusal))
                << name;
            EXPECT_TRUE(printer.port.sent().empty()) << name;
        }
        // A port that was opened has to be closed again on both ways out, after sending and after
        // a refusal.
        EXPECT_EQ(printer.port.opens(), printer.port.closes()) << name;
    }
}

// Three stages with three messages. If the port does not open, nothing was sent. If a byte is
// refused, the message says how many were taken. If the end of sending fails, all bytes were
// handed over but it is not known that they left, which also counts as failure.
TEST_F(CommandFiles, ProgramReportsEachFailureOnOneLine) {
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    const Args args{"program", path("MACRO1.ZBL")};
    {
        Printer printer;
        printer.port.fail_opens(1, "/dev/lp0: No such file or directory");
        EXPECT_TRUE(one_line_error(
            run(args, printer.maker()), 1,
            "eds-setup: printer not ready, nothing sent: /dev/lp0: No such file or directory"));
        // The message promises that nothing was sent, so the port must not even have been asked to
        // take a byte.
        EXPECT_EQ(printer.port.byte_calls(), 0);
    }
    {
        Printer printer;
        printer.port.stop_after(12, "Broken pipe");
        EXPECT_TRUE(
            one_line_error(run(args, printer.maker()), 1,
                           "eds-setup: programming failed: stopped after 12 of 35 bytes: Broken pipe"));
        EXPECT_TRUE(same_bytes(printer.port.sent(), std::span(COMMAND_STREAM_TEMPLATE).first(12)));
        EXPECT_FALSE(printer.port.is_open());
    }
    {
        Printer printer;
        printer.port.fail_finish("timed out");
        EXPECT_TRUE(one_line_error(run(args, printer.maker()), 1,
                                   "eds-setup: programming failed: sent, not drained: timed out"));
    }
}

TEST_F(CommandFiles, ProgramRefusesBadInputBeforeTouchingThePrinter) {
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    write_bytes(path("short"), counting_bytes(20));
    const std::string good = path("MACRO1.ZBL");
    struct Case {
        Args args;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"program"}, 2, "eds-setup: program: needs a FILE"},
        {{"program", "--port", "/dev/lp0"}, 2, "eds-setup: program: needs a FILE"},
        {{"program", good, good}, 2, "eds-setup: program: unexpected argument '" + good + "'"},
        {{"program", good, "--port"}, 2, "eds-setup: program: option '--port' needs a TARGET"},
        {{"program", good, "--port="}, 2, "eds-setup: program: option '--port' needs a TARGET"},
        {{"program", good, "--prot", "/dev/lp0"}, 2, "eds-setup: program: unknown option '--prot'"},
        {{"program", good, "--json"}, 2, "eds-setup: program: unknown option '--json'"},
        {{"program", path("missing")}, 1, "eds-setup: " + path("missing") + ": No such file or directory"},
        {{"program", path("short")}, 1, "eds-setup: " + path("short") + ": too short: 20 of 35 bytes"},
        {{"program", dir.path()}, 1, "eds-setup: " + dir.path() + ": Is a directory"},
    };
    for (const Case& c : cases) {
        Printer printer;
        EXPECT_TRUE(one_line_error(run(c.args, printer.maker()), c.status, c.line)) << joined(c.args);
        // Stronger than a count of opens: the file and the arguments are checked before a port
        // object is made at all.
        EXPECT_TRUE(printer.targets.empty()) << joined(c.args) << " made a port";
        EXPECT_EQ(printer.port.opens(), 0) << joined(c.args);
    }
}

// A print server on 127.0.0.1 that takes connections and keeps what the first one sends until EOF.
class LoopbackServer {
  public:
    LoopbackServer() {
        // The socket is listening before the constructor returns, so a client can connect at once
        // even if the thread has not run yet. The call also fills in port_, which target() needs.
        fd_ = listen_on_loopback(4, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // The thread is told to stop and joined before the socket is closed, so that it cannot
        // poll a descriptor that is closed or already used for something else.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string target() const { return "socket://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    // Once the connection has ended, or at the end of the guard time.
    Bytes received() {
        // Setting stop_ does not lose a connection that is already waiting, because serve() looks
        // at it only after a poll that found nothing. The join makes the thread's writes to
        // received_ visible here. A second call finds nothing to join and gives the same bytes.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return received_;
    }
    int connections() const { return connections_; }

  private:
    void serve() {
        // Polls in short steps so that a test with no connection ends at once; 10 s guard only.
        bool ready = false;
        // 500 steps of 20 ms make the 10 seconds, so a stop is noticed after one step at the
        // latest.
        for (int waited = 0; !ready && waited < 10'000; waited += 20) {
            pollfd entry{fd_, POLLIN, 0};
            ready = ::poll(&entry, 1, 20) == 1;
            if (!ready && stop_) return;
        }
        if (!ready) return;
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) return;
        ++connections_;
        receive_to_end(connection, received_, 10'000);
    }

    int fd_ = -1;
    int port_ = 0;
    // Both atomics are used by the test and the server thread at the same time. received_ is a
    // plain vector and may be read only after the join.
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    Bytes received_;
};

TEST_F(CommandFiles, ProgramToALoopbackPrintServer) {
    ASSERT_EQ(run({"make", "emulation=ibm", "font=orator-2", "-o", path("MACRO1.ZBL")}).status, 0);
    LoopbackServer server;
    ASSERT_NE(server.port(), 0);
    // No maker is passed, so the bytes go through the real port for socket targets and a TCP
    // connection.
    const Outcome r = run({"program", path("MACRO1.ZBL"), "--port", server.target()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    // IBM emulation sets 0x80 in the first value and ORATOR-2 sets 0x10 in the last; the other
    // three stay 0. received() waits for the end of the connection, so the stream is complete when
    // it is compared.
    EXPECT_TRUE(same_bytes(server.received(), command_stream_for({0x80, 0, 0, 0, 0x10})));
}

TEST_F(CommandFiles, ProgramToARefusedConnection) {
    write_bytes(path("MACRO1.ZBL"), bytes_of(COMMAND_STREAM_TEMPLATE));
    int port = 0;
    {
        // The server is created for its port number alone; at the end of the block its destructor
        // stops the thread and closes the socket.
        LoopbackServer closed;  // a port that was just free, and has no listener any more
        port = closed.port();
    }
    ASSERT_NE(port, 0);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    EXPECT_TRUE(
        one_line_error(run({"program", path("MACRO1.ZBL"), "--port=socket://" + where}), 1,
                       "eds-setup: printer not ready, nothing sent: " + where + ": Connection refused"));
}

TEST_F(CommandFiles, ProgramOfAShortFileConnectsNowhere) {
    write_bytes(path("short"), counting_bytes(34));
    LoopbackServer server;
    const Outcome r = run({"program", path("short"), "--port", server.target()});
    EXPECT_EQ(r.status, 1);
    // received() has to come before connections(): it joins the thread, and only then is the
    // number of connections final.
    EXPECT_TRUE(server.received().empty());
    EXPECT_EQ(server.connections(), 0);
}

// ---- the commands against the menus ----

// make, then show, then LOAD MACRO and PROGRAM EDS in the menus: the same fifteen lines everywhere.
TEST_F(CommandFiles, MakeShowAndLoadMacroAgree) {
    const Args cases[] = {
        {},
        {"emulation=ibm", "character-set=italics", "code-page=863", "font=blippo"},
        {"character-set=italics", "intl-set=sweden", "page-length=a4", "print-mode=10 cpi hs",
         "ram-usage=download"},
        {"auto-lf=enabled", "multi-part=enabled", "paper-out=disabled", "tear-off=enabled",
         "print-area=type b", "optional-asf=installed", "graphics-dir=uni", "print-mode=4", "font=ocr-b"},
    };
    for (const Args& settings : cases) {
        Args make{"make"};
        make.insert(make.end(), settings.begin(), settings.end());
        make.insert(make.end(), {"-o", path("MACRO3.ZBL")});
        ASSERT_EQ(run(make).status, 0) << joined(make);

        const Outcome shown = run({"show", path("MACRO3.ZBL")});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const auto blocks = blocks_of(shown.out);
        ASSERT_EQ(blocks.size(), 1u);
        // Leaves out the name at the front and the bytes at the end, which the dialog does not
        // have, so fifteen lines remain.
        const std::vector<std::string> show_lines(blocks[0].begin() + 1, blocks[0].end() - 1);

        // SAVE > LOAD MACRO > MACRO #3, confirmed; up to PROGRAM EDS and Enter: the preview.
        ScriptedDevice device;
        device.down(5).enter().down(2).enter().down(3).enter().enter().up(2).enter();
        std::optional<Screen> preview;
        // Keeps a copy of the first screen with the preview. It has to be taken during the run,
        // since the screen is cleared when the run ends and console.screen() would no longer show
        // the dialog.
        device.on_wait([&](const Screen& screen) {
            if (!preview && preview_on(screen)) preview = screen;
        });
        Console console(device);
        MainState state;
        RecordingPort port;
        DirectoryMacroStore store{dir.path()};
        EXPECT_EQ(run_eds_setup(console, state, port, store), RunEnd::INPUT_CLOSED);
        // Stops the test here if no preview was seen, because the next check reads the optional.
        ASSERT_TRUE(preview) << joined(make) << ": the preview never came";
        EXPECT_EQ(show_lines, preview_lines_on(*preview)) << joined(make);
        // The script ends while the preview waits for its confirmation, so losing the input there
        // must not be taken for a yes.
        EXPECT_TRUE(port.sent().empty());
    }
}

}  // namespace
