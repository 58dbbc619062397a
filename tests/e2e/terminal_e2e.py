#!/usr/bin/env python3
"""End-to-end tests of the built eds-setup in a real terminal: tmux runs it in an 80x25 pane, keys are
sent by name and the pane is read back with its colours.

Usage: terminal_e2e.py BINARY [unittest arguments, e.g. CommandLine or Terminal.test_resize]
Needs python3 (standard library only) and tmux; exits 77 (skipped) when tmux is missing.
"""

import fcntl
import json
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BINARY = ""
SCRIPT = os.path.abspath(__file__)

# A guard against a hang only; every wait polls for what it expects and returns as soon as it is there.
GUARD_SECONDS = 15.0

TITLE = "Quilvex XJ7316 ORVELLE/DUSKARA EDS Set-Up Utility 1.6"
CATEGORIES = [(4, "COMMAND MENU"), (6, "FONTS MENU"), (8, "PRINT MENU"), (10, "PAPER MENU"),
              (12, "FORMS MENU"), (14, "SAVE"), (16, "EXIT")]
KEY_HELP = "   \u2191 \u2193 :Move Cursor/Select Settings   \u2190 :Previous Menu   \u2192 :Next Menu   "
BEFORE_MARKER = "E2E-BEFORE-MARKER"

# Colours as tmux reports them: curses numbers, bright ones 8-15.
BLACK, RED, BLUE, LIGHT_GREY, WHITE = 0, 1, 4, 7, 15


# ---------------------------------------------------------------------------------------------------
# Inside the pane: runs the program as the terminal's own session, the way a terminal window runs a
# command, and records how it ended and whether the terminal modes came back.

def pane_main(result_dir, hup_mode, binary, *args):
    tty = os.ttyname(0)
    before = termios.tcgetattr(0)
    print(BEFORE_MARKER, flush=True)

    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    fcntl.ioctl(0, termios.TIOCNOTTY)  # hand the terminal over to the program's session

    def become_session_leader():
        os.setsid()
        fd = os.open(tty, os.O_RDWR)
        fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
        os.close(fd)
        # "ignored": started the way nohup starts a program
        signal.signal(signal.SIGHUP, signal.SIG_IGN if hup_mode == "ignored" else signal.SIG_DFL)

    env = {k: v for k, v in os.environ.items() if k != "PYTHONCOERCECLOCALE"}
    child = subprocess.Popen([binary, *args], env=env, preexec_fn=become_session_leader)
    write_atomically(os.path.join(result_dir, "pid"), str(child.pid))
    returncode = child.wait()
    try:
        modes_same = termios.tcgetattr(0) == before
    except termios.error:
        modes_same = None  # the terminal is gone
    write_atomically(os.path.join(result_dir, "result.json"),
                     json.dumps({"returncode": returncode, "modes_same": modes_same}))
    if modes_same is None:
        return
    print("E2E-AFTER-MARKER", flush=True)
    # Stay, so the pane can still be read, until tmux goes away.
    poller = select.poll()
    poller.register(0, 0)
    poller.poll(300_000)


def write_atomically(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.rename(path + ".tmp", path)


# ---------------------------------------------------------------------------------------------------
# Reading the pane

class Style:
    __slots__ = ("fg", "bg", "bold", "reverse", "line_drawing")

    def __init__(self):
        self.fg = None  # None: the terminal's default
        self.bg = None
        self.bold = False
        self.reverse = False
        self.line_drawing = False

    def copy(self):
        other = Style()
        for name in self.__slots__:
            setattr(other, name, getattr(self, name))
        return other

    def key(self):
        return tuple(getattr(self, name) for name in self.__slots__)

    def __repr__(self):
        return "Style(fg=%s, bg=%s%s%s%s)" % (self.fg, self.bg, ", bold" if self.bold else "",
                                              ", reverse" if self.reverse else "",
                                              ", line drawing" if self.line_drawing else "")


def apply_sgr(style, params):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            style.fg = style.bg = None
            style.bold = style.reverse = False
        elif c == 1:
            style.bold = True
        elif c == 22:
            style.bold = False
        elif c == 7:
            style.reverse = True
        elif c == 27:
            style.reverse = False
        elif 30 <= c <= 37:
            style.fg = c - 30
        elif c == 39:
            style.fg = None
        elif 40 <= c <= 47:
            style.bg = c - 40
        elif c == 49:
            style.bg = None
        elif 90 <= c <= 97:
            style.fg = c - 90 + 8
        elif 100 <= c <= 107:
            style.bg = c - 100 + 8
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            if c == 38:
                style.fg = codes[i + 2]
            else:
                style.bg = codes[i + 2]
            i += 2
        i += 1


class Grid:
    """The pane as rows of (character, style); (column, row) 1-based as on the program's screen."""

    def __init__(self, text, width, height):
        self.width, self.height = width, height
        self.rows = []
        style = Style()
        for line in text.split("\n")[:height]:
            cells = []
            i = 0
            while i < len(line):
                ch = line[i]
                if ch == "\x1b":
                    m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
                    if m:
                        apply_sgr(style, m.group(1))
                        i += len(m.group(0))
                        continue
                    m = re.match(r"\x1b\][^\x07]*\x07|\x1b.", line[i:])
                    i += len(m.group(0)) if m else 1
                    continue
                if ch == "\x0e":
                    style.line_drawing = True
                elif ch == "\x0f":
                    style.line_drawing = False
                else:
                    cells.append((ch, style.copy()))
                i += 1
            while len(cells) < width:
                cells.append((" ", style.copy()))
            self.rows.append(cells)
        while len(self.rows) < height:
            self.rows.append([(" ", Style()) for _ in range(width)])

    def char(self, column, row):
        return self.rows[row - 1][column - 1][0]

    def style(self, column, row):
        return self.rows[row - 1][column - 1][1]

    def text(self, column, row, length):
        return "".join(self.char(column + i, row) for i in range(length))

    def line(self, row):
        return self.text(1, row, self.width)

    def contains(self, text):
        return any(text in self.line(row) for row in range(1, self.height + 1))

    def same_as(self, other):
        """The first cell that differs, as a message; None when both grids show the same."""
        for row in range(1, self.height + 1):
            for column in range(1, self.width + 1):
                a, b = self.rows[row - 1][column - 1], other.rows[row - 1][column - 1]
                # Blanks carry no foreground worth comparing: the terminal clears them with the background.
                if a[0] != b[0] or a[1].bg != b[1].bg or a[1].reverse != b[1].reverse or \
                        (a[0] != " " and a[1].key() != b[1].key()):
                    return "cell (%d, %d): %r %r against %r %r" % (column, row, a[0], a[1], b[0], b[1])
        return None

    def dump(self):
        return "\n".join("%2d|%s|" % (row, self.line(row)) for row in range(1, self.height + 1))


# ---------------------------------------------------------------------------------------------------
# Driving tmux

class Tmux:
    def __init__(self, workdir):
        self.workdir = workdir
        self.socket = None
        self.servers = 0
        self.conf = os.path.join(workdir, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g status off\nset -g remain-on-exit off\nset -g history-limit 0\n")
        self.width, self.height = 80, 25

    def run(self, *args, check=True):
        # Not a UTF-8 client: tmux then shows line-drawing cells as they are instead of as Unicode.
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "LANG", "LANGUAGE") and
               not k.startswith("LC_")}
        env["LC_ALL"] = "C"
        result = subprocess.run(["tmux", "-L", self.socket, "-f", self.conf, *args], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=GUARD_SECONDS)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def start(self, command, width=80, height=25):
        # A server of its own each time: one that is still going away cannot take the new session with it.
        self.kill_server()
        self.servers += 1
        self.socket = "eds-e2e-%d-%d" % (os.getpid(), self.servers)
        self.width, self.height = width, height
        self.run("new-session", "-d", "-x", str(width), "-y", str(height), command)

    def send(self, *keys):
        self.run("send-keys", "-t", "0", *keys)

    def send_bytes(self, text):
        self.run("send-keys", "-t", "0", "-l", text)

    def grid(self):
        return Grid(self.run("capture-pane", "-p", "-e", "-t", "0"), self.width, self.height)

    def flag(self, name):
        return self.run("display-message", "-p", "-t", "0", "#{%s}" % name).strip()

    def resize(self, width, height):
        self.width, self.height = width, height
        self.run("resize-window", "-t", "0", "-x", str(width), "-y", str(height))

    def kill_session(self):
        self.run("kill-session", "-t", "0", check=False)

    def kill_server(self):
        if self.socket is not None:
            self.run("kill-server", check=False)


def program_environment(term, lang):
    return ["env", "-i", "PATH=" + os.environ.get("PATH", "/usr/bin:/bin"), "HOME=" + tempfile.gettempdir(),
            "TERM=" + term, "LANG=" + lang]


# ---------------------------------------------------------------------------------------------------
# Tests without a terminal

class CommandLine(unittest.TestCase):
    def run_program(self, *args, stdin=subprocess.DEVNULL):
        return subprocess.run([BINARY, *args], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=GUARD_SECONDS, text=True)

    def test_help_prints_usage_and_exits_0(self):
        result = self.run_program("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("Usage: eds-setup [--port TARGET] [--help] [--version]\n"),
                        result.stdout)
        self.assertIn("man eds-setup", result.stdout)
        self.assertEqual(result.stderr, "")

    def test_version_prints_name_and_version(self):
        result = self.run_program("--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "eds-setup 1.6\n", ""))

    def test_bad_arguments_give_one_line_and_usage_on_stderr_and_exit_2(self):
        cases = [(["--bogus"], "eds-setup: unknown option '--bogus'"),
                 (["-x"], "eds-setup: unknown option '-x'"),
                 (["--port"], "eds-setup: option '--port' needs a TARGET"),
                 (["--port="], "eds-setup: option '--port' needs a TARGET"),
                 (["show"], "eds-setup: unexpected argument 'show'")]
        for args, first_line in cases:
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(lines[0], first_line)
                self.assertEqual(lines[1], "Usage: eds-setup [--port TARGET] [--help] [--version]")

    def test_not_a_terminal_gives_one_line_and_exit_1(self):
        primary, secondary = os.openpty()
        try:
            cases = [("stdin not a terminal", subprocess.DEVNULL), ("stdout not a terminal", secondary)]
            for name, stdin in cases:
                with self.subTest(name):
                    result = self.run_program("--port", "file:/dev/null", stdin=stdin)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(result.stderr, "eds-setup: standard input and output must be a terminal\n")
        finally:
            os.close(primary)
            os.close(secondary)


# ---------------------------------------------------------------------------------------------------
# Tests in tmux

class Terminal(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="eds-e2e-")
        self.tmux = Tmux(self.workdir)

    def tearDown(self):
        self.tmux.kill_server()
        shutil.rmtree(self.workdir, ignore_errors=True)

    # --- helpers ---

    def wait_until(self, condition, what):
        deadline = time.monotonic() + GUARD_SECONDS
        while True:
            grid = self.tmux.grid()
            if condition(grid):
                return grid
            if time.monotonic() > deadline:
                self.fail("%s did not happen; the pane shows:\n%s" % (what, grid.dump()))
            time.sleep(0.02)

    def start(self, term="xterm-256color", lang="C.UTF-8", hup="default", width=80, height=25, wait=True):
        # Python would otherwise move a plain C locale to C.UTF-8 for the program too.
        command = program_environment(term, lang) + ["PYTHONCOERCECLOCALE=0", sys.executable, SCRIPT, "--pane",
                                                     self.workdir, hup, BINARY]
        # exec: the helper is then the pane's session leader, and hands the terminal to the program.
        self.tmux.start("exec " + shlex.join(command), width, height)
        return self.wait_for_start_screen() if wait else None

    def wait_for_start_screen(self, x=0, y=0):
        return self.wait_until(lambda g: g.text(8 + x, 2 + y, len(TITLE)) == TITLE and
                               g.text(12 + x, 19 + y, 4) == "EXIT" and g.text(5 + x, 24 + y, 4) != "    ",
                               "the start screen")

    def result(self):
        path = os.path.join(self.workdir, "result.json")
        deadline = time.monotonic() + GUARD_SECONDS
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                self.fail("the program did not end; the pane shows:\n" + self.tmux.grid().dump())
            time.sleep(0.02)
        with open(path) as f:
            return json.load(f)

    def program_pid(self):
        with open(os.path.join(self.workdir, "pid")) as f:
            return int(f.read())

    def highlighted_rows(self, grid):
        """Category rows whose item shows as the bar (white on black, or plain inside a reversed panel)."""
        rows = []
        for row, _ in CATEGORIES:
            cell = grid.style(12, 3 + row)
            if cell.bg == BLACK or (cell.bg is None and not cell.reverse):
                rows.append(row)
        return rows

    def wait_for_bar(self, row, what):
        return self.wait_until(lambda g: self.highlighted_rows(g) == [row], what)

    def open_exit_dialog(self, bar_on_exit=False):
        if not bar_on_exit:
            self.tmux.send("Up")
            self.wait_for_bar(16, "the bar on EXIT after Up")
        self.tmux.send("Enter")
        return self.wait_until(lambda g: g.text(41, 6, 23) == "EXIT EDS SET-UP UTILITY", "the exit dialog")

    def assert_given_back(self):
        self.wait_until(lambda g: g.contains("E2E-AFTER-MARKER"), "the helper's line after the program")
        grid = self.tmux.grid()
        self.assertTrue(grid.contains(BEFORE_MARKER), "the screen before the program is back:\n" + grid.dump())
        self.assertFalse(grid.contains("MAIN MENU"), grid.dump())
        self.assertEqual(self.tmux.flag("alternate_on"), "0", "alternate screen left")
        self.assertEqual(self.tmux.flag("cursor_flag"), "1", "cursor visible")
        self.assertEqual(self.tmux.flag("keypad_cursor_flag"), "0", "cursor keys back in normal mode")

    def assert_colour(self, grid, column, row, fg, bg, bold=False):
        style = grid.style(column, row)
        self.assertEqual((style.fg, style.bg, style.bold), (fg, bg, bold),
                         "cell (%d, %d) %r is %r" % (column, row, grid.char(column, row), style))

    # --- the start screen ---

    def test_start_screen_texts_positions_and_colours(self):
        grid = self.start()
        self.assertEqual(grid.text(8, 2, len(TITLE)), TITLE)
        for column in range(8, 8 + len(TITLE)):
            if grid.char(column, 2) != " ":
                self.assert_colour(grid, column, 2, WHITE, BLUE)
        self.assertEqual(grid.text(12, 5, 9), "MAIN MENU")
        self.assert_colour(grid, 12, 5, RED, LIGHT_GREY)
        self.assertEqual(grid.text(12, 6, 15), "\u2550" * 15)
        for row, text in CATEGORIES:
            self.assertEqual(grid.text(12, 3 + row, 15), text.ljust(15), "item on screen row %d" % (3 + row))
        for column in range(12, 27):
            self.assertEqual(grid.style(column, 7).bg, BLACK, "bar on COMMAND MENU, column %d" % column)
        self.assert_colour(grid, 12, 7, WHITE, BLACK)
        self.assert_colour(grid, 12, 9, BLACK, LIGHT_GREY)
        self.assertEqual(grid.text(5, 24, len(KEY_HELP)), KEY_HELP)
        for arrow in "\u2191\u2193\u2190\u2192":
            self.assert_colour(grid, 5 + KEY_HELP.index(arrow), 24, RED, LIGHT_GREY)
        self.assert_colour(grid, 12, 24, BLACK, LIGHT_GREY)
        corners = {(2, 1): "\u250c", (79, 1): "\u2510", (2, 25): "\u2514", (79, 25): "\u2518"}
        for (column, row), ch in corners.items():
            self.assertEqual(grid.char(column, row), ch, "frame corner (%d, %d)" % (column, row))
            self.assert_colour(grid, column, row, WHITE, BLUE)
        self.assertEqual(grid.text(3, 1, 76), "\u2500" * 76)
        for row in range(1, 26):
            for column in (1, 80):
                self.assertEqual((grid.char(column, row), grid.style(column, row).bg), (" ", BLUE),
                                 "cell (%d, %d)" % (column, row))
        for row in range(5, 24):
            self.assertEqual(grid.style(9, row).bg, BLACK, "panel shadow at (9, %d)" % row)
        self.assertEqual(grid.style(40, 12).bg, BLUE)
        self.assertEqual(self.tmux.flag("cursor_flag"), "0", "cursor hidden while the program runs")
        self.assertEqual(self.tmux.flag("alternate_on"), "1", "the terminal's full-screen convention")

    def test_down_and_up_move_the_bar_and_wrap(self):
        self.start()
        steps = [("Down", 6), ("Down", 8), ("Up", 6), ("Up", 4), ("Up", 16), ("Down", 4)]
        for key, row in steps:
            self.tmux.send(key)
            self.wait_for_bar(row, "the bar on row %d after %s" % (row, key))
        self.tmux.send(*["Down"] * 7)
        grid = self.wait_for_bar(4, "the bar back on COMMAND MENU after seven Down")
        self.assertEqual(grid.text(12, 7, 15), "COMMAND MENU   ")

    def test_arrow_sequences_of_either_cursor_key_mode_move_the_bar(self):
        steps = [("\x1b[B", 6), ("\x1bOB", 8), ("\x1b[A", 6), ("\x1bOA", 4)]
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term):
                self.start(term=term)
                for sequence, row in steps:
                    self.tmux.send_bytes(sequence)
                    self.wait_for_bar(row, "the bar on row %d after ESC %s" % (row, sequence[1:]))

    def test_one_key_press_sends_only_the_two_items_that_changed(self):
        self.start()
        output = os.path.join(self.workdir, "output")
        self.tmux.run("pipe-pane", "-O", "-t", "0", "cat > " + shlex.quote(output))
        self.tmux.send("Down")
        self.wait_for_bar(6, "the bar on FONTS MENU")
        deadline = time.monotonic() + GUARD_SECONDS
        sent = b""
        while b"FONTS MENU     " not in sent and time.monotonic() < deadline:
            time.sleep(0.02)
            with open(output, "rb") as f:
                sent = f.read()
        self.assertIn(b"COMMAND MENU   ", sent, "the old item drawn normal")
        self.assertIn(b"FONTS MENU     ", sent, "the new item drawn highlighted")
        for unchanged in (b"PRINT MENU", b"MAIN MENU", b"Quilvex", b":Next Menu"):
            self.assertNotIn(unchanged, sent)
        # Two 15-character labels, two cursor moves and their colours.
        self.assertLess(len(sent), 160, repr(sent))

    # --- EXIT ---

    def test_exit_dialog_and_esc_back_on_exit(self):
        self.start()
        self.tmux.send("Up")
        before = self.wait_for_bar(16, "the bar on EXIT")
        grid = self.open_exit_dialog(bar_on_exit=True)
        texts = [(41, 6, "EXIT EDS SET-UP UTILITY", BLACK), (37, 9, "Do You Really Want To Leave The", BLACK),
                 (37, 10, "EDS Set-Up Utility?", BLACK), (44, 13, "\"Enter\" - To Exit", WHITE),
                 (44, 15, "\"Esc\" - Goes Back", WHITE)]
        for column, row, text, fg in texts:
            self.assertEqual(grid.text(column, row, len(text)), text, "dialog text at (%d, %d)" % (column, row))
            self.assert_colour(grid, column, row, fg, LIGHT_GREY)
        self.assertEqual(grid.char(33, 4), "\u250c")
        self.assertEqual(grid.style(31, 23).bg, BLACK, "dialog shadow")

        self.tmux.send("Escape")
        grid = self.wait_until(lambda g: not g.contains("EXIT EDS SET-UP UTILITY"), "the dialog gone after Esc")
        for row in range(4, 24):
            for column in range(31, 73):
                self.assertEqual((grid.char(column, row), grid.style(column, row).bg), (" ", BLUE),
                                 "dialog area cell (%d, %d)" % (column, row))
        self.assertEqual(self.highlighted_rows(grid), [16])
        self.assertIsNone(grid.same_as(before), "the screen is as before the dialog")

    def test_exit_then_enter_ends_with_status_0_and_gives_the_terminal_back(self):
        self.start()
        self.open_exit_dialog()
        self.tmux.send("Enter")
        result = self.result()
        self.assertEqual(result["returncode"], 0)
        self.assertTrue(result["modes_same"], "terminal modes as before the program")
        self.assert_given_back()

    def test_other_keys_in_the_exit_dialog_are_ignored_on_each_terminal_type(self):
        # Each of these, read wrongly as a lone Esc, would close the dialog, and the Enter after them would
        # open it again instead of ending the run.
        ignored = ["Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown", "IC", "DC", "F1", "F2",
                   "F4", "F5", "F10", "F11", "F12", "BTab", "Tab", "BSpace", "C-a", "a", "~", "M-x", "M-O",
                   "C-s", "C-q"]
        for term in ("xterm-256color", "linux", "vt100", "screen"):
            with self.subTest(term=term):
                for name in ("result.json", "pid"):
                    if os.path.exists(os.path.join(self.workdir, name)):
                        os.remove(os.path.join(self.workdir, name))
                self.start(term=term)
                self.open_exit_dialog()
                self.tmux.send(*ignored)
                # Variants of Home, End and the function keys, and sequences no description names.
                self.tmux.send_bytes("\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[11~\x1b[15~"
                                     "\x1b[[A\x1b[[E\x1bOP\x1bOS\x1b[Z\x1b[1;5A\x1b[3;2~\x1b[25~\x1bO5P")
                self.tmux.send("Enter")
                self.assertEqual(self.result()["returncode"], 0)

    # --- signals and a closed terminal ---

    def test_signals_end_the_run_with_128_plus_the_signal(self):
        cases = [("Ctrl+C", "C-c", None, 130), ("Ctrl+\\", "C-\\", None, 131),
                 ("SIGTERM", None, signal.SIGTERM, 143), ("SIGHUP", None, signal.SIGHUP, 129)]
        for name, key, sig, status in cases:
            with self.subTest(name):
                for leftover in ("result.json", "pid"):
                    if os.path.exists(os.path.join(self.workdir, leftover)):
                        os.remove(os.path.join(self.workdir, leftover))
                self.start()
                if key:
                    self.tmux.send(key)
                else:
                    os.kill(self.program_pid(), sig)
                result = self.result()
                self.assertEqual(result["returncode"], status)
                self.assertTrue(result["modes_same"], "terminal modes as before the program")
                self.assert_given_back()

    def test_closing_the_terminal_hangs_up_the_program(self):
        self.start()
        self.tmux.kill_session()
        self.assertEqual(self.result()["returncode"], 128 + signal.SIGHUP)

    def test_terminal_gone_without_a_signal_ends_with_status_1(self):
        self.start(hup="ignored")  # as under nohup: the hang-up signal never arrives
        self.tmux.kill_session()
        self.assertEqual(self.result()["returncode"], 1)

    # --- size ---

    def test_small_terminal_shows_notice_and_full_size_repaints_all(self):
        base = self.start()
        self.tmux.resize(60, 20)
        grid = self.wait_until(lambda g: g.contains("80x25") and g.contains("60x20"), "the size notice")
        self.assertFalse(grid.contains("MAIN MENU"), grid.dump())
        self.tmux.send("Down")  # not acted on while the screen cannot be seen
        self.tmux.resize(80, 25)
        grid = self.wait_for_start_screen()
        self.assertIsNone(grid.same_as(base), "the whole screen is back as it was")

        self.tmux.resize(100, 30)
        grid = self.wait_for_start_screen(x=10, y=2)
        self.assertEqual(grid.text(11, 3, 4), " \u250c\u2500\u2500", "frame centred")
        self.assertEqual(grid.text(8 + 10, 2 + 2, len(TITLE)), TITLE)
        self.tmux.resize(80, 25)
        grid = self.wait_for_start_screen()
        self.assertIsNone(grid.same_as(base))

    def test_starting_in_a_small_terminal_shows_the_notice_until_it_is_large_enough(self):
        self.start(width=70, height=24, wait=False)
        self.wait_until(lambda g: g.contains("80x25") and g.contains("70x24"), "the size notice")
        self.tmux.resize(80, 25)
        grid = self.wait_for_start_screen()
        self.assertEqual(self.highlighted_rows(grid), [4])

    # --- suspend ---

    def test_ctrl_z_gives_the_terminal_back_and_fg_repaints_all(self):
        env = program_environment("xterm-256color", "C.UTF-8") + ["PS1=$ "]
        self.tmux.start(shlex.join(env + ["bash", "--norc", "--noprofile", "-i"]))
        self.wait_until(lambda g: g.contains("$"), "the shell prompt")
        self.tmux.send(shlex.quote(BINARY), "Enter")
        base = self.wait_for_start_screen()
        self.tmux.send("Down")
        base = self.wait_for_bar(6, "the bar on FONTS MENU")

        self.tmux.send("C-z")
        self.wait_until(lambda g: g.contains("Stopped"), "the shell reporting the stopped job")
        self.assertEqual(self.tmux.flag("alternate_on"), "0")
        self.assertEqual(self.tmux.flag("cursor_flag"), "1")
        self.tmux.send("clear", "Enter")
        self.wait_until(lambda g: not g.contains("Stopped"), "the shell's screen cleared")

        self.tmux.send("fg", "Enter")
        grid = self.wait_for_start_screen()
        grid = self.wait_until(lambda g: g.same_as(base) is None, "the whole screen repainted")
        self.assertEqual(self.tmux.flag("cursor_flag"), "0")

        self.tmux.send("Up", "Up")
        self.wait_for_bar(16, "the bar on EXIT")
        self.tmux.send("Enter")
        self.wait_until(lambda g: g.text(41, 6, 23) == "EXIT EDS SET-UP UTILITY", "the exit dialog")
        self.tmux.send("Enter")
        self.wait_until(lambda g: not g.contains("MAIN MENU"), "the program gone")
        self.tmux.send("echo STATUS=$?", "Enter")
        self.wait_until(lambda g: g.contains("STATUS=0"), "exit status 0")

    # --- terminal types and locales ---

    def test_unicode_lines_in_a_utf8_locale_and_stand_ins_in_plain_c(self):
        cases = [
            ("xterm-256color", "C.UTF-8", ("\u250c", False), ("\u2500", False), "\u2191 \u2193", WHITE, False),
            ("linux", "C.UTF-8", ("\u250c", False), ("\u2500", False), "\u2191 \u2193", LIGHT_GREY, True),
            # The terminal's own line drawing set; its description has no arrows, so curses' ASCII ones.
            ("xterm-256color", "C", ("l", True), ("q", True), "^ v", WHITE, False),
        ]
        for term, lang, corner, line, arrows, title_fg, title_bold in cases:
            with self.subTest(term=term, lang=lang):
                grid = self.start(term=term, lang=lang)
                self.assertEqual((grid.char(2, 1), grid.style(2, 1).line_drawing), corner, "frame corner")
                self.assertEqual((grid.char(40, 1), grid.style(40, 1).line_drawing), line, "frame top")
                self.assertEqual(grid.text(8, 24, 3), arrows, "key-help arrows")
                self.assert_colour(grid, 8, 2, title_fg, BLUE, bold=title_bold)
                self.assertEqual(grid.style(12, 7).bg, BLACK, "bar")
                self.assertEqual(grid.style(12, 9).bg, LIGHT_GREY, "panel")

    def test_without_colour_the_bar_shows_against_a_reversed_panel(self):
        grid = self.start(term="vt100")
        for column in range(12, 27):
            self.assertFalse(grid.style(column, 7).reverse, "bar cell (%d, 7)" % column)
            self.assertTrue(grid.style(column, 9).reverse, "panel item cell (%d, 9)" % column)
        self.assertTrue(grid.style(12, 7).bold, "bar text is bright")
        self.tmux.send("Down")
        grid = self.wait_until(lambda g: not g.style(12, 9).reverse, "the bar on FONTS MENU")
        self.assertTrue(grid.style(12, 7).reverse, "COMMAND MENU back to normal")


def main():
    global BINARY
    if len(sys.argv) >= 2 and sys.argv[1] == "--pane":
        pane_main(*sys.argv[2:])
        return 0
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BINARY = os.path.abspath(sys.argv[1])
    selected = sys.argv[2:]
    if shutil.which("tmux") is None and not all(name.startswith("CommandLine") for name in selected):
        print("tmux is not installed; the terminal tests need it (apt-get install tmux)", file=sys.stderr)
        return 77
    program = unittest.main(argv=[sys.argv[0], "-v", *selected], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
