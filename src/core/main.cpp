// The command line: show, program and make go to their runners; otherwise the options are parsed and the
// set-up utility runs on the terminal with the printer target and the current directory's macro files.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.hpp"
#include "core/commands.hpp"
#include "core/main_state.hpp"
#include "macro/macro_store.hpp"
#include "printer/port.hpp"
#include "ui/console.hpp"
#include "ui/terminal.hpp"

namespace {

// Picks one of two routes from the first argument. A command name hands the whole argument list to
// the command runner over stdio-backed streams, while anything else is parsed as options and,
// unless help or version was asked for, starts the full-screen program. Both routes report
// exceptions on standard error and turn their outcome into the exit status. The interactive route
// builds its printer port before it takes over the terminal, and closes the terminal before it
// works out the status.
constexpr const char* PROGRAM = "eds-setup";
constexpr const char* VERSION = "1.6";

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "Usage: eds-setup [--port TARGET] [--help] [--version]\n"
    "       eds-setup show FILE... [--json]\n"
    "       eds-setup program FILE [--port TARGET]\n"
    "       eds-setup make [SETTING=VALUE...] -o FILE | make --list\n"
    "Sets up the power-on EDS settings of a Quilvex XJ7316 printer, full screen in this terminal.\n"
    "\n"
    "  --port TARGET  where the printer is reached (default /dev/lp0)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Keys, printer targets, macro files and the commands: man eds-setup\n";

struct Options {
    std::string port = DEFAULT_PRINTER_TARGET;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options;  // none: `error` says why
    std::string error;
};

// Scans every argument before anything is acted on, so a bad option after `--help` is still an
// error. The last `--port` wins.
ParseResult parse_arguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--port") {
            if (i + 1 >= argc) return {std::nullopt, "option '--port' needs a TARGET"};
            // Takes the next argument whatever it looks like: `--port --help` sets the target to
            // "--help" and shows no help.
            options.port = argv[++i];
        } else if (arg.starts_with("--port=")) {
            options.port = std::string(arg.substr(std::strlen("--port=")));
        } else {
            return {std::nullopt, (arg.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                                      std::string(arg) + "'"};
        }
        // Catches an empty target from both spellings, `--port ""` and `--port=`.
        if (options.port.empty()) return {std::nullopt, "option '--port' needs a TARGET"};
    }
    return {options, {}};
}

// The full-screen program, exactly as it is without options.
int run_interactive(const Options& options) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", PROGRAM);
        return EXIT_FAILED;
    }
    MainState state;
    // Made while the terminal is still in its normal state, so a refused target is reported as
    // ordinary text.
    std::unique_ptr<PrinterPort> port = make_printer_port(options.port);
    if (!port) {
        std::fprintf(stderr, "%s: cannot use the printer target '%s'\n", PROGRAM, options.port.c_str());
        return EXIT_FAILED;
    }
    DirectoryMacroStore macros{"."};

    std::string error;
    std::unique_ptr<TerminalDevice> terminal = TerminalDevice::open(error);
    if (!terminal) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());
        return EXIT_FAILED;
    }
    // A printer that takes nothing must not keep a Ctrl+C, a SIGTERM or a hang-up waiting.
    port->watch_for_stop(StopWatch{terminal->stop_fd(), terminal->input_fd()});
    Console console(*terminal);
    const RunEnd end = run_eds_setup(console, state, *port, macros);
    terminal->close(console.screen(),
                    CursorState{console.cursor_column(), console.cursor_row(), console.cursor_shape()});

    if (end == RunEnd::FINISHED) return EXIT_OK;
    // Follows the shell convention for a run ended by a signal: SIGTERM, number 15, gives 143. A
    // finished run has already returned 0 above.
    if (terminal->end_signal() != 0) return 128 + terminal->end_signal();
    return EXIT_FAILED;
}

// Standard output and error as streams, made for the commands only: <iostream> would set up its eight
// streams in every run, and cost the interactive program memory and start-up time.
class StdioBuffer final : public std::streambuf {
  public:
    explicit StdioBuffer(std::FILE* file) : file_(file) {}

  protected:
    // No put area is ever set, so each single character lands here and goes straight to stdio. An
    // eof argument carries no character and is answered with a non-eof value, which means success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(traits_type::to_char_type(c), file_) == EOF ? traits_type::eof() : c;
    }
    // Passes a whole run of text in one call; a short count makes the stream set its badbit.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return static_cast<std::streamsize>(std::fwrite(text, 1, static_cast<std::size_t>(count), file_));
    }
    int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

  private:
    // Borrowed, not owned: the destructor leaves the FILE open.
    std::FILE* file_;
};

// The buffers are declared before the streams that point at them, so they are destroyed after
// them. The command name stays as the first element of the vector.
int run_command_line(int argc, char** argv) {
    StdioBuffer out_buffer(stdout);
    StdioBuffer err_buffer(stderr);
    std::ostream out(&out_buffer);
    std::ostream err(&err_buffer);
    const int status = run_command(std::vector<std::string>(argv + 1, argv + argc), out, err);
    err.flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the first argument can name a command; in `--port X show` the last word is rejected as
    // an unexpected argument.
    if (argc > 1 && is_command(argv[1])) {
        try {
            return run_command_line(argc, argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
            return EXIT_FAILED;
        }
    }
    const ParseResult parsed = parse_arguments(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\n%s", PROGRAM, parsed.error.c_str(), USAGE);
        return EXIT_USAGE;
    }
    const Options& options = *parsed.options;
    // Help is tested first, so it wins when `--version` is given too.
    if (options.help) {
        std::fputs(USAGE, stdout);
        return EXIT_OK;
    }
    if (options.version) {
        std::printf("%s %s\n", PROGRAM, VERSION);
        return EXIT_OK;
    }
    // The catch is needed for more than the message: without a handler, C++ may end the program
    // without unwinding, and the terminal's destructor might not run.
    try {
        return run_interactive(options);
    } catch (const std::exception& e) {
        // Unwinding has given the terminal back by now.
        std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
        return EXIT_FAILED;
    }
}
