#!/usr/bin/env python3
"""What the end-to-end suites share: the program run inside a tmux pane, the pane read back with its
colours, and a test case with the waits and checks every suite uses.

Standard library only. Run as a script only by tmux, with --pane: see pane_main.
"""

import fcntl
import itertools
import json
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

SCRIPT = os.path.abspath(__file__)

# The program under test; set by run_suites from the command line.
BINARY = ""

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
    _, status, usage = os.wait4(child.pid, 0)
    ended_at = time.time()
    child.returncode = returncode = os.waitstatus_to_exitcode(status)
    try:
        modes_same = termios.tcgetattr(0) == before
    except termios.error:
        modes_same = None  # the terminal is gone
    write_atomically(os.path.join(result_dir, "result.json"),
                     json.dumps({"returncode": returncode, "modes_same": modes_same, "ended_at": ended_at,
                                 "cpu_seconds": usage.ru_utime + usage.ru_stime}))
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

SERVER_NUMBERS = itertools.count(1)


class Tmux:
    def __init__(self, workdir):
        self.workdir = workdir
        self.socket = None
        self.conf = os.path.join(workdir, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g status off\nset -g remain-on-exit off\nset -g history-limit 0\n")
        self.width, self.height = 80, 25

    def run(self, *args, check=True):
        # Not a UTF-8 client: tmux then shows line-drawing cells as they are instead of as Unicode.
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "LANG", "LANGUAGE") and
               not k.startswith("LC_")}
        env["LC_ALL"] = "C"
        result = subprocess.run(["tmux", "-S", self.socket, "-f", self.conf, *args], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=GUARD_SECONDS)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
        return result.stdout.decode("utf-8", errors="replace")

    def start(self, command, width=80, height=25, cwd=None):
        # A server of its own each time: one that is still going away cannot take the new session with it.
        self.kill_server()
        # Never a name used before, not even by an earlier test of this process: kill-server returns
        # before the old server is gone. In the test's directory, so nothing is left behind in /tmp.
        self.socket = os.path.join(self.workdir, "tmux-%d" % next(SERVER_NUMBERS))
        self.width, self.height = width, height
        where = ["-c", cwd] if cwd else []
        self.run("new-session", "-d", "-x", str(width), "-y", str(height), *where, command)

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
# Pseudo-terminals a test opens itself, for what tmux would hide

def open_terminal(columns=80, rows=25):
    primary, secondary = pty.openpty()
    fcntl.ioctl(secondary, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return primary, secondary


def drain(fd, until, guard=GUARD_SECONDS):
    """Reads `fd` until `until(data)` holds; returns what was read."""
    data = b""
    deadline = time.monotonic() + guard
    while not until(data) and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data


# ---------------------------------------------------------------------------------------------------
# The test case the suites build on

class PaneTestCase(unittest.TestCase):
    """One tmux server and one scratch directory per test; the program runs in the pane."""

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="eds-e2e-")
        self.tmux = Tmux(self.workdir)

    def tearDown(self):
        self.tmux.kill_server()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def wait_until(self, condition, what):
        deadline = time.monotonic() + GUARD_SECONDS
        while True:
            grid = self.tmux.grid()
            if condition(grid):
                return grid
            if time.monotonic() > deadline:
                self.fail("%s did not happen; the pane shows:\n%s" % (what, grid.dump()))
            time.sleep(0.02)

    def start(self, term="xterm-256color", lang="C.UTF-8", hup="default", width=80, height=25, wait=True,
              args=(), cwd=None):
        """Starts the program in a fresh pane; `args` go to the program, `cwd` is its directory."""
        self.forget_results()
        # Python would otherwise move a plain C locale to C.UTF-8 for the program too.
        command = program_environment(term, lang) + ["PYTHONCOERCECLOCALE=0", sys.executable, SCRIPT, "--pane",
                                                     self.workdir, hup, BINARY, *args]
        # exec: the helper is then the pane's session leader, and hands the terminal to the program.
        self.tmux.start("exec " + shlex.join(command), width, height, cwd=cwd)
        return self.wait_for_start_screen() if wait else None

    def forget_results(self):
        """Removes what an earlier run in this test left, so result() waits for the next one."""
        for name in ("result.json", "pid"):
            if os.path.exists(os.path.join(self.workdir, name)):
                os.remove(os.path.join(self.workdir, name))

    def wait_for_start_screen(self, x=0, y=0):
        return self.wait_until(lambda g: g.text(8 + x, 2 + y, len(TITLE)) == TITLE and
                               g.text(12 + x, 19 + y, 4) == "EXIT" and g.text(5 + x, 24 + y, 4) != "    ",
                               "the start screen")

    def result(self, guard=GUARD_SECONDS):
        """How the program ended, once it has; fails when it has not within `guard` seconds."""
        path = os.path.join(self.workdir, "result.json")
        deadline = time.monotonic() + guard
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                self.fail("the program did not end within %.1f s; the pane shows:\n%s" %
                          (guard, self.tmux.grid().dump()))
            time.sleep(0.01)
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

    def assert_given_back(self, alternate_screen=True):
        """The terminal as the program found it. Without an alternate screen (the Linux console has
        none) what was there before stays wiped, by the program's own black screen."""
        self.wait_until(lambda g: g.contains("E2E-AFTER-MARKER"), "the helper's line after the program")
        grid = self.tmux.grid()
        if alternate_screen:
            self.assertTrue(grid.contains(BEFORE_MARKER), "the screen before the program is back:\n" + grid.dump())
        self.assertFalse(grid.contains("MAIN MENU"), grid.dump())
        self.assertEqual(self.tmux.flag("alternate_on"), "0", "alternate screen left")
        self.assertEqual(self.tmux.flag("cursor_flag"), "1", "cursor visible")
        self.assertEqual(self.tmux.flag("keypad_cursor_flag"), "0", "cursor keys back in normal mode")

    def assert_colour(self, grid, column, row, fg, bg, bold=False):
        style = grid.style(column, row)
        self.assertEqual((style.fg, style.bg, style.bold), (fg, bg, bold),
                         "cell (%d, %d) %r is %r" % (column, row, grid.char(column, row), style))


def run_suites(doc, needs_tmux=lambda selected: True):
    """The command line of a suite script: BINARY [unittest arguments]. Exits 77 (skipped) when the
    selected tests need tmux and it is missing."""
    global BINARY
    if len(sys.argv) < 2:
        print(doc, file=sys.stderr)
        return 2
    BINARY = os.path.abspath(sys.argv[1])
    selected = sys.argv[2:]
    if shutil.which("tmux") is None and needs_tmux(selected):
        print("tmux is not installed; the terminal tests need it (apt-get install tmux)", file=sys.stderr)
        return 77
    program = unittest.main(argv=[sys.argv[0], "-v", *selected], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "--pane":
        pane_main(*sys.argv[2:])
        sys.exit(0)
    print(__doc__, file=sys.stderr)
    sys.exit(2)
