// The ncurses backend: shows the in-memory screen in the terminal, one minimal update per key wait,
// and turns the terminal's keys into the PC key codes the program reads.
#include "ui/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// Last, and without its function-like macros: they would clash with names such as std::move.
#define NCURSES_NOMACROS
#include <curses.h>

// ---------------------------------------------------------------------------------------------------
// Keys

namespace {

constexpr PcKey single(uint8_t code) {
    return PcKey{1, {code, 0}};
}
constexpr PcKey extended(uint8_t scan) {
    return PcKey{2, {0, scan}};
}

// Indexed by TerminalKey.
constexpr std::array<PcKey, TERMINAL_KEY_COUNT> PC_KEYS{
    extended(72), extended(80), extended(75), extended(77),  // arrows
    extended(71), extended(79), extended(73), extended(81),  // Home, End, PgUp, PgDn
    extended(82), extended(83),                              // Insert, Delete
    extended(59), extended(60), extended(61), extended(62), extended(63),  extended(64),
    extended(65), extended(66), extended(67), extended(68), extended(133), extended(134),  // F1-F12
    extended(15),                                                                          // Shift+Tab
    single(13),                                                                            // Enter
    single(8),                                                                             // Backspace
};

}  // namespace

PcKey pc_key_for(TerminalKey key) {
    return PC_KEYS[static_cast<std::size_t>(key)];
}

PcKey pc_key_for_character(char32_t ch) {
    switch (ch) {
        case 0:
            return extended(3);  // Ctrl+@ is a key without a character code on a PC
        case 10:
        case 13:
            return single(13);
        case 8:
        case 127:
            return single(8);
        default:
            break;
    }
    if (ch < 128) return single(static_cast<uint8_t>(ch));
    // Beyond ASCII only the letters and signs of 128-255 count; the glyphs of 1-31 and 127 would
    // arrive as control keys.
    const std::optional<uint8_t> code = unicode_to_cp437(ch);
    if (code && *code >= 128) return single(*code);
    return PcKey{};
}

EscapeSequenceFilter::EscapeSequenceFilter(char32_t introducer) : csi_(introducer == '[') {}

bool EscapeSequenceFilter::feed(char32_t ch) {
    const bool parameter = ch >= 0x20 && ch <= 0x3F;
    switch (state_) {
        case State::FIRST:
            // The Linux console's F1-F5 are ESC [ [ A to ESC [ [ E: one more character.
            if (csi_ && ch == '[') {
                state_ = State::LAST;
            } else {
                state_ = parameter ? State::BODY : State::DONE;
            }
            break;
        case State::BODY:
            state_ = parameter ? State::BODY : State::DONE;
            break;
        case State::LAST:
        case State::DONE:
            state_ = State::DONE;
            break;
    }
    return state_ != State::DONE;
}

// ---------------------------------------------------------------------------------------------------
// Glyphs

namespace {

constexpr std::array<char32_t, 256> CP437{
    // 0-31: the PC's glyphs for the control codes
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 32-127
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C,
    0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
    0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046,
    0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060,
    0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D,
    0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A,
    0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 128-175: letters and signs
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 176-223: shades, box drawing, blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554,
    0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553,
    0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 224-255: Greek letters and mathematical signs
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E,
    0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219,
    0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// VT100 line-drawing letters (as curses' ACS table is indexed) for the glyphs a terminal can draw.
struct LineGlyph {
    uint8_t code;
    char letter;
};
constexpr LineGlyph LINE_GLYPHS[] = {
    // single and double lines alike: the terminal has only one kind
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},  //
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},  // top left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},  // top right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},  // bottom left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},  // bottom right
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},  // tee pointing right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},  // tee pointing left
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tee pointing up
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tee pointing down
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},  // crossing
    {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},  // arrows up, down, right, left
    {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},  // shades and block
    {0x04, '`'}, {0x07, '~'}, {0xF9, '~'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'},  //
    {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},                                         //
};

// Plain ASCII for every other glyph: 0-31, then 127, then 128-255.
constexpr std::string_view ASCII_LOW = " oo******o******><|!PS_|^v><L-^v";
constexpr std::string_view ASCII_HIGH =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"  // 128-175
    "###|++++++|+++++++++-++++++++=+++++++++++++#####"  // 176-223
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";                 // 224-255
static_assert(ASCII_LOW.size() == 32 && ASCII_HIGH.size() == 128);

}  // namespace

char32_t cp437_to_unicode(uint8_t code) {
    return CP437[code];
}

std::optional<uint8_t> unicode_to_cp437(char32_t ch) {
    // Code 0 shares the blank's character; the blank is the one that counts.
    for (std::size_t code = 1; code < CP437.size(); ++code) {
        if (CP437[code] == ch) return static_cast<uint8_t>(code);
    }
    return std::nullopt;
}

NarrowGlyph narrow_glyph_for(uint8_t code) {
    for (const LineGlyph& glyph : LINE_GLYPHS) {
        if (glyph.code == code) return NarrowGlyph{true, glyph.letter};
    }
    if (code < 32) return NarrowGlyph{false, ASCII_LOW[code]};
    if (code == 127) return NarrowGlyph{false, '^'};
    if (code > 127) return NarrowGlyph{false, ASCII_HIGH[code - 128U]};
    return NarrowGlyph{false, static_cast<char>(code)};
}

// ---------------------------------------------------------------------------------------------------
// Colours and layout

namespace {

// PC colours count blue as bit 0 and red as bit 2; curses the other way round.
constexpr int curses_colour(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

}  // namespace

CellStyle style_for(uint8_t attr, ColourDepth depth) {
    const int fg = foreground_of(attr);
    const int bg = background_of(attr);
    const bool bright = (fg & 8) != 0;
    CellStyle style;
    style.blink = (attr & 0x80) != 0;
    switch (depth) {
        case ColourDepth::SIXTEEN:
            style.fg = curses_colour(fg & 7) + (bright ? 8 : 0);
            style.bg = curses_colour(bg);
            break;
        case ColourDepth::EIGHT:
            style.fg = curses_colour(fg & 7);
            style.bg = curses_colour(bg);
            style.bold = bright;
            break;
        case ColourDepth::NONE:
            // Light grey areas (panels, dialogs, the key-help line) in reverse video, everything else
            // plain: the bar, black inside a light grey panel, then stands out as a plain gap.
            style.reverse = bg == COLOUR_LIGHT_GREY;
            style.bold = bright;
            break;
    }
    return style;
}

std::optional<ScreenOrigin> screen_origin(int columns, int rows) {
    if (columns < SCREEN_COLUMNS || rows < SCREEN_ROWS) return std::nullopt;
    return ScreenOrigin{(columns - SCREEN_COLUMNS) / 2, (rows - SCREEN_ROWS) / 2};
}

std::vector<std::string> size_notice(int columns, int rows) {
    const std::string text = "eds-setup needs a terminal of at least " + std::to_string(SCREEN_COLUMNS) +
                             "x" + std::to_string(SCREEN_ROWS) + "; this one is " + std::to_string(columns) +
                             "x" + std::to_string(rows) + ".";
    const std::size_t width = columns < 1 ? 1 : static_cast<std::size_t>(columns);
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        while (word.size() > width) {  // a word longer than the terminal is cut
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (line.empty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= width) {
            line += ' ' + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------------------------------
// Signals

namespace {

// The only state a signal handler touches: which signals came, and a pipe that wakes the key wait.
// A process has one terminal and one set of handlers, so this cannot be per device.
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t suspend_requested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
int wake_pipe_write = -1;
// Written once a stop signal came and never drained: readable for the rest of the run, so a wait
// elsewhere (a printer attempt) can give up.
int stop_pipe_write = -1;

extern "C" void record_signal(int sig) {
    const int saved_errno = errno;
    switch (sig) {
        case SIGTSTP:
            suspend_requested = 1;
            break;
        case SIGCONT:
            continued = 1;
            break;
        case SIGWINCH:
            resized = 1;
            break;
        default:
            if (stop_signal == 0) {
                stop_signal = sig;
                if (stop_pipe_write >= 0) {
                    const char byte = 0;
                    [[maybe_unused]] const ssize_t n = write(stop_pipe_write, &byte, 1);
                }
            }
            break;
    }
    if (wake_pipe_write >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(wake_pipe_write, &byte, 1);
    }
    errno = saved_errno;
}

// Signals that end the run; one the process was started with ignored stays ignored (nohup, "&").
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int OTHER_SIGNALS[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct SavedAction {
    int sig;
    struct sigaction action;
};

void catch_signal(int sig) {
    struct sigaction action {};
    action.sa_handler = record_signal;
    sigemptyset(&action.sa_mask);
    // Restarting keeps file and printer I/O elsewhere free of EINTR; the key wait's poll() is never
    // restarted, so it still wakes.
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The device

namespace {

// Codes for the variant sequences terminals send for a few keys when their description names others.
struct Variant {
    const char* sequence;
    TerminalKey key;
};
constexpr Variant VARIANTS[] = {
    {"\033[A", TerminalKey::UP},       {"\033OA", TerminalKey::UP},         {"\033[B", TerminalKey::DOWN},
    {"\033OB", TerminalKey::DOWN},     {"\033[C", TerminalKey::RIGHT},      {"\033OC", TerminalKey::RIGHT},
    {"\033[D", TerminalKey::LEFT},     {"\033OD", TerminalKey::LEFT},       {"\033[1~", TerminalKey::HOME},
    {"\033[7~", TerminalKey::HOME},    {"\033[H", TerminalKey::HOME},       {"\033OH", TerminalKey::HOME},
    {"\033[4~", TerminalKey::END},     {"\033[8~", TerminalKey::END},       {"\033[F", TerminalKey::END},
    {"\033OF", TerminalKey::END},      {"\033[2~", TerminalKey::INSERT},    {"\033[3~", TerminalKey::DELETE},
    {"\033[5~", TerminalKey::PAGE_UP}, {"\033[6~", TerminalKey::PAGE_DOWN}, {"\033OP", TerminalKey::F1},
    {"\033OQ", TerminalKey::F2},       {"\033OR", TerminalKey::F3},         {"\033OS", TerminalKey::F4},
    {"\033[11~", TerminalKey::F1},     {"\033[12~", TerminalKey::F2},       {"\033[13~", TerminalKey::F3},
    {"\033[14~", TerminalKey::F4},     {"\033[[A", TerminalKey::F1},        {"\033[[B", TerminalKey::F2},
    {"\033[[C", TerminalKey::F3},      {"\033[[D", TerminalKey::F4},        {"\033[[E", TerminalKey::F5},
    {"\033[15~", TerminalKey::F5},     {"\033[17~", TerminalKey::F6},       {"\033[18~", TerminalKey::F7},
    {"\033[19~", TerminalKey::F8},     {"\033[20~", TerminalKey::F9},       {"\033[21~", TerminalKey::F10},
    {"\033[23~", TerminalKey::F11},    {"\033[24~", TerminalKey::F12},      {"\033[Z", TerminalKey::BACK_TAB},
    {"\033OM", TerminalKey::ENTER},
};

struct CursesKey {
    int code;
    TerminalKey key;
};
// The curses code define_key() binds for each key comes first.
constexpr CursesKey CURSES_KEYS[] = {
    {KEY_UP, TerminalKey::UP},
    {KEY_DOWN, TerminalKey::DOWN},
    {KEY_LEFT, TerminalKey::LEFT},
    {KEY_RIGHT, TerminalKey::RIGHT},
    {KEY_HOME, TerminalKey::HOME},
    {KEY_END, TerminalKey::END},
    {KEY_PPAGE, TerminalKey::PAGE_UP},
    {KEY_NPAGE, TerminalKey::PAGE_DOWN},
    {KEY_IC, TerminalKey::INSERT},
    {KEY_DC, TerminalKey::DELETE},
    {KEY_F(1), TerminalKey::F1},
    {KEY_F(2), TerminalKey::F2},
    {KEY_F(3), TerminalKey::F3},
    {KEY_F(4), TerminalKey::F4},
    {KEY_F(5), TerminalKey::F5},
    {KEY_F(6), TerminalKey::F6},
    {KEY_F(7), TerminalKey::F7},
    {KEY_F(8), TerminalKey::F8},
    {KEY_F(9), TerminalKey::F9},
    {KEY_F(10), TerminalKey::F10},
    {KEY_F(11), TerminalKey::F11},
    {KEY_F(12), TerminalKey::F12},
    {KEY_BTAB, TerminalKey::BACK_TAB},
    {KEY_ENTER, TerminalKey::ENTER},
    {KEY_BACKSPACE, TerminalKey::BACKSPACE},
    // The keypad's corners, and the names some descriptions give Home and End.
    {KEY_A1, TerminalKey::HOME},
    {KEY_A3, TerminalKey::PAGE_UP},
    {KEY_C1, TerminalKey::END},
    {KEY_C3, TerminalKey::PAGE_DOWN},
    {KEY_FIND, TerminalKey::HOME},
    {KEY_SELECT, TerminalKey::END},
    {KEY_LL, TerminalKey::END},
    // Shift does not change these keys on a PC.
    {KEY_SR, TerminalKey::UP},
    {KEY_SF, TerminalKey::DOWN},
    {KEY_SLEFT, TerminalKey::LEFT},
    {KEY_SRIGHT, TerminalKey::RIGHT},
    {KEY_SHOME, TerminalKey::HOME},
    {KEY_SEND, TerminalKey::END},
    {KEY_SPREVIOUS, TerminalKey::PAGE_UP},
    {KEY_SNEXT, TerminalKey::PAGE_DOWN},
    {KEY_SIC, TerminalKey::INSERT},
    {KEY_SDC, TerminalKey::DELETE},
};

std::optional<TerminalKey> terminal_key_for_curses(int code) {
    for (const CursesKey& entry : CURSES_KEYS) {
        if (entry.code == code) return entry.key;
    }
    return std::nullopt;
}

int curses_code_for(TerminalKey key) {
    for (const CursesKey& entry : CURSES_KEYS) {
        if (entry.key == key) return entry.code;
    }
    return 0;
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

// Consecutive empty reads on a readable terminal after which its input counts as gone (end of file
// reads as readable for ever).
constexpr int EMPTY_READS_LIMIT = 8;

}  // namespace

// curses writes op (back to the default colours) and then sgr0 to end every update. Where sgr0 is an
// SGR reset, which gives the default colours back by itself, op is 8 bytes for nothing on each key
// press; it is emptied while the program draws and given back before curses leaves the terminal.
struct MutedCapability {
    char* text = nullptr;  // inside the loaded terminal description
    char first = 0;        // what stood in text[0]
};

bool resets_colours(const char* sgr0) {
    return std::strstr(sgr0, "\x1b[m") != nullptr || std::strstr(sgr0, "\x1b[0m") != nullptr ||
           std::strstr(sgr0, "\x1b[0;") != nullptr;
}

bool is_string(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<char*>(-1) && capability[0] != '\0';
}

struct TerminalDevice::State {
    SCREEN* term = nullptr;
    int input_fd = STDIN_FILENO;
    int wake_read = -1;
    int wake_write = -1;
    int stop_read = -1;
    int stop_write = -1;
    bool utf8 = false;
    ColourDepth depth = ColourDepth::NONE;
    std::array<short, 16 * 8> pairs{};  // by curses fg * 8 + bg; 0 until allocated
    short next_pair = 1;
    MutedCapability orig_pair;

    Screen shown{};
    bool shown_valid = false;  // false: the next update repaints everything
    bool notice_shown = false;
    int shown_cursor_visibility = -1;  // what curs_set was last told; -1 unknown
    CursorState shown_cursor{-1, -1, -1};

    std::array<uint8_t, 2> queue{};
    int queued = 0;
    int queue_next = 0;

    bool closed = false;
    int ended_by = 0;
    int empty_reads = 0;

    std::vector<SavedAction> saved_actions;
};

TerminalDevice::TerminalDevice(std::unique_ptr<State> state) : state_(std::move(state)) {}

namespace {

void mute_orig_pair(TerminalDevice::State& state) {
    char* op = tigetstr("op");
    const char* sgr0 = tigetstr("sgr0");
    if (!is_string(op) || !is_string(sgr0) || !resets_colours(sgr0)) return;
    state.orig_pair = {op, op[0]};
    op[0] = '\0';
}

// Before curses leaves the terminal: its own way back to the default colours may need op.
void restore_orig_pair(TerminalDevice::State& state) {
    if (state.orig_pair.text != nullptr) state.orig_pair.text[0] = state.orig_pair.first;
}

void mute_orig_pair_again(TerminalDevice::State& state) {
    if (state.orig_pair.text != nullptr) state.orig_pair.text[0] = '\0';
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::open(std::string& error) {
    auto state = std::make_unique<State>();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    state->wake_read = fds[0];
    state->wake_write = fds[1];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        ::close(state->wake_read);
        ::close(state->wake_write);
        return nullptr;
    }
    state->stop_read = fds[0];
    state->stop_write = fds[1];
    wake_pipe_write = state->wake_write;
    stop_pipe_write = state->stop_write;
    stop_signal = 0;
    suspend_requested = 0;
    continued = 0;
    resized = 0;

    // Before curses starts, so that it leaves these signals to us.
    for (int sig : STOP_SIGNALS) {
        SavedAction saved{sig, {}};
        sigaction(sig, nullptr, &saved.action);
        state->saved_actions.push_back(saved);
        if (saved.action.sa_handler != SIG_IGN) catch_signal(sig);
    }
    for (int sig : OTHER_SIGNALS) {
        SavedAction saved{sig, {}};
        sigaction(sig, nullptr, &saved.action);
        state->saved_actions.push_back(saved);
        if (sig != SIGTSTP || saved.action.sa_handler != SIG_IGN) catch_signal(sig);
    }

    std::setlocale(LC_ALL, "");
    state->utf8 = locale_is_utf8();

    const char* term_name = std::getenv("TERM");
    state->term = newterm(nullptr, stdout, stdin);
    if (state->term == nullptr) {
        error = std::string("cannot use the terminal type \"") + (term_name ? term_name : "") + "\"";
        for (const SavedAction& saved : state->saved_actions) sigaction(saved.sig, &saved.action, nullptr);
        wake_pipe_write = -1;
        stop_pipe_write = -1;
        for (int fd : {state->wake_read, state->wake_write, state->stop_read, state->stop_write}) ::close(fd);
        return nullptr;
    }
    set_term(state->term);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // Ctrl+S and Ctrl+Q are keys here, not flow control that would freeze the screen.
    struct termios modes {};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        def_prog_mode();
    }
    for (const Variant& variant : VARIANTS) {
        // Only where the description has nothing for the sequence, nor a longer one it starts.
        if (key_defined(variant.sequence) == 0) define_key(variant.sequence, curses_code_for(variant.key));
    }
    if (has_colors()) {
        start_color();
        state->depth = COLORS >= 16 ? ColourDepth::SIXTEEN : ColourDepth::EIGHT;
        // Every cell names its own pair, so pair 0 is free to be the terminal's own colours. curses
        // goes back to pair 0 at the end of each update, and to these it takes op and sgr0 (14 bytes)
        // rather than sgr0, op and two colours (24).
        use_default_colors();
        mute_orig_pair(*state);
    }
    return std::unique_ptr<TerminalDevice>(new TerminalDevice(std::move(state)));
}

TerminalDevice::~TerminalDevice() {
    if (state_->term != nullptr) close(state_->shown, state_->shown_cursor);
}

int TerminalDevice::end_signal() const {
    return state_->ended_by;
}

int TerminalDevice::stop_fd() const {
    return state_->stop_read;
}

int TerminalDevice::input_fd() const {
    return state_->input_fd;
}

namespace {

short pair_for(TerminalDevice::State& state, int fg, int bg) {
    short& pair = state.pairs[static_cast<std::size_t>(fg * 8 + bg)];
    if (pair == 0 && state.next_pair < COLOR_PAIRS) {
        if (init_pair(state.next_pair, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
            pair = state.next_pair++;
        }
    }
    return pair;
}

void draw_cell(TerminalDevice::State& state, int x, int y, const Cell& cell) {
    const CellStyle style = style_for(cell.attr, state.depth);
    attr_t attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.reverse) attrs |= A_REVERSE;
    if (style.blink) attrs |= A_BLINK;
    const short pair = state.depth == ColourDepth::NONE ? 0 : pair_for(state, style.fg, style.bg);

    if (state.utf8) {
        char32_t ch = cp437_to_unicode(cell.code);
        if (ch == 0x00A0) ch = ' ';
        const wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
        cchar_t wide{};
        setcchar(&wide, text, attrs, pair, nullptr);
        mvwadd_wch(stdscr, y, x, &wide);
    } else {
        const NarrowGlyph glyph = narrow_glyph_for(cell.code);
        const chtype ch = glyph.line_drawing ? NCURSES_ACS(glyph.ch) : static_cast<chtype>(glyph.ch);
        mvwaddch(stdscr, y, x, ch | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    }
}

void set_visibility(TerminalDevice::State& state, int visibility) {
    if (state.shown_cursor_visibility == visibility) return;
    curs_set(visibility);
    state.shown_cursor_visibility = visibility;
}

void repaint_all(TerminalDevice::State& state) {
    state.shown_valid = false;
    state.notice_shown = false;
    state.shown_cursor_visibility = -1;
    clearok(curscr, TRUE);
}

// Brings the terminal up to date with the screen: only the cells that changed since the last time.
void update(TerminalDevice::State& state, const Screen& screen, const CursorState& cursor) {
    const std::optional<ScreenOrigin> origin = screen_origin(COLS, LINES);
    if (!origin) {
        if (!state.notice_shown) {
            werase(stdscr);
            const std::vector<std::string> lines = size_notice(COLS, LINES);
            const int top =
                LINES > static_cast<int>(lines.size()) ? (LINES - static_cast<int>(lines.size())) / 2 : 0;
            for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
                mvwaddnstr(stdscr, top + static_cast<int>(i), 0, lines[i].c_str(), COLS);
            }
            state.notice_shown = true;
            state.shown_valid = false;
            set_visibility(state, 0);
            wnoutrefresh(stdscr);
            doupdate();
        }
        return;
    }

    bool changed = false;
    if (!state.shown_valid) {
        werase(stdscr);
        state.notice_shown = false;
    }
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const Cell& cell = screen.at(column, row);
            if (state.shown_valid && state.shown.at(column, row) == cell) continue;
            draw_cell(state, origin->x + column - 1, origin->y + row - 1, cell);
            changed = true;
        }
    }
    state.shown = screen;
    state.shown_valid = true;

    const bool visible = cursor.shape != CURSOR_HIDDEN;
    if (changed || cursor.column != state.shown_cursor.column || cursor.row != state.shown_cursor.row ||
        cursor.shape != state.shown_cursor.shape || state.shown_cursor_visibility < 0) {
        set_visibility(state, visible ? 1 : 0);
        // A hidden cursor is left wherever the last cell put it: moving it would be bytes for nothing.
        leaveok(stdscr, visible ? FALSE : TRUE);
        wmove(stdscr, origin->y + cursor.row - 1, origin->x + cursor.column - 1);
        state.shown_cursor = cursor;
        wnoutrefresh(stdscr);
        doupdate();
    }
}

void apply_resize(TerminalDevice::State& state) {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    repaint_all(state);
}

// Ctrl+Z: gives the terminal back, stops, and on resuming takes it again and repaints it whole.
void suspend(TerminalDevice::State& state) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_ttou {};
    // The shell may already have taken the terminal back; restoring its modes must not stop us.
    sigaction(SIGTTOU, &ignore, &old_ttou);
    restore_orig_pair(state);
    endwin();
    sigaction(SIGTTOU, &old_ttou, nullptr);

    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &standard, &ours);
    raise(SIGTSTP);  // returns once the process is continued
    sigaction(SIGTSTP, &ours, nullptr);

    reset_prog_mode();
    mute_orig_pair_again(state);
    repaint_all(state);
}

// Acts on what the signal handlers recorded; false when the run is to end.
bool handle_signals(TerminalDevice::State& state) {
    char drain[64];
    while (read(state.wake_read, drain, sizeof drain) > 0) {
    }
    if (stop_signal != 0) {
        state.ended_by = stop_signal;
        state.closed = true;
        return false;
    }
    if (suspend_requested != 0) {
        suspend_requested = 0;
        continued = 0;
        suspend(state);
    }
    if (continued != 0) {
        // Stopped by someone else: the shell may have changed the modes and drawn over the screen.
        continued = 0;
        reset_prog_mode();
        repaint_all(state);
    }
    if (resized != 0) {
        resized = 0;
        apply_resize(state);
    }
    return true;
}

// No key can come any more; a signal recorded meanwhile still names the cause.
int input_gone(TerminalDevice::State& state) {
    state.closed = true;
    state.ended_by = stop_signal;
    return KEY_INPUT_CLOSED;
}

void push(TerminalDevice::State& state, PcKey key) {
    for (int i = 0; i < key.count; ++i)
        state.queue[static_cast<std::size_t>(i)] = key.codes[static_cast<std::size_t>(i)];
    state.queued = key.count;
    state.queue_next = 0;
}

// One character or named key from curses without waiting: OK, KEY_CODE_YES, or ERR for none.
int next_input(wint_t& ch) {
    errno = 0;
    return wget_wch(stdscr, &ch);
}

// Turns what curses read into PC codes in the queue; reads on after Esc to tell it from Alt+key.
void take(TerminalDevice::State& state, int kind, wint_t ch) {
    if (kind == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
            repaint_all(state);
            return;
        }
        if (const std::optional<TerminalKey> key = terminal_key_for_curses(static_cast<int>(ch))) {
            push(state, pc_key_for(*key));
        }
        return;
    }
    if (ch != 27) {
        push(state, pc_key_for_character(static_cast<char32_t>(ch)));
        return;
    }
    // curses has already waited the escape delay: whatever came within it belongs to this Esc.
    wint_t following = 0;
    const int following_kind = next_input(following);
    if (following_kind == ERR) {
        push(state, single(27));
        return;
    }
    // Alt+key, or a sequence the terminal description does not know: neither is a key here, and
    // neither may read as a lone Esc. Both are dropped whole.
    if (following_kind == OK && (following == '[' || following == 'O')) {
        EscapeSequenceFilter filter(static_cast<char32_t>(following));
        wint_t rest = 0;
        int rest_kind = OK;
        while (!filter.done() && (rest_kind = next_input(rest)) == OK)
            filter.feed(static_cast<char32_t>(rest));
        if (!filter.done() && rest_kind == KEY_CODE_YES) take(state, rest_kind, rest);
    }
}

}  // namespace

int TerminalDevice::wait_key(const Screen& screen, const CursorState& cursor) {
    State& state = *state_;
    for (;;) {
        if (state.closed || !handle_signals(state)) return KEY_INPUT_CLOSED;
        update(state, screen, cursor);
        // The scan code of an extended key whose 0 the program has already read.
        if (state.queue_next < state.queued) return state.queue[static_cast<std::size_t>(state.queue_next++)];

        wint_t ch = 0;
        const int kind = next_input(ch);
        if (kind != ERR) {
            state.empty_reads = 0;
            // Keys typed while the screen cannot be shown are not acted on.
            if (screen_origin(COLS, LINES)) take(state, kind, ch);
            continue;
        }
        if (state.empty_reads > 0 && (errno == EIO || errno == EBADF || errno == ENXIO || errno == EPIPE)) {
            return input_gone(state);
        }

        pollfd fds[2] = {{state.input_fd, POLLIN, 0}, {state.wake_read, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return input_gone(state);
        }
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return input_gone(state);
        // Readable, yet curses found nothing last time: at the end of the input this repeats.
        if ((fds[0].revents & POLLIN) != 0 && ++state.empty_reads > EMPTY_READS_LIMIT)
            return input_gone(state);
    }
}

void TerminalDevice::ring_bell() {
    // A run that is ending (a printer attempt given up on a stop) has nothing left to say.
    if (stop_signal != 0 || state_->closed) return;
    beep();
}

void TerminalDevice::close(const Screen& screen, const CursorState& cursor) {
    State& state = *state_;
    if (state.term == nullptr) return;
    // A terminal that has gone away is not drawn on.
    const bool terminal_gone = state.closed && (state.ended_by == 0 || state.ended_by == SIGHUP);
    if (!terminal_gone) update(state, screen, cursor);
    curs_set(1);
    restore_orig_pair(state);
    endwin();
    delscreen(state.term);
    state.term = nullptr;
    for (const SavedAction& saved : state.saved_actions) sigaction(saved.sig, &saved.action, nullptr);
    wake_pipe_write = -1;
    stop_pipe_write = -1;
    for (int* fd : {&state.wake_read, &state.wake_write, &state.stop_read, &state.stop_write}) {
        ::close(*fd);
        *fd = -1;
    }
}
