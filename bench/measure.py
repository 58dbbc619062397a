#!/usr/bin/env python3
"""Measures eds-setup's category menu against `dialog --menu` with the same seven items, side by side on
one pseudo-terminal (80x25, TERM=xterm-256color, C.UTF-8): bytes written to the terminal per arrow-key
move after the first screen, time from start to the first complete screen, peak resident memory, and
the bytes of the first screen.

Usage: measure.py --build LABEL=EDS_SETUP [--build ...] --dialog DIALOG [--runs N] [--results FILE]
Standard library only. The keys are the terminal's own sequences (tput kcud1/kcuu1 in keypad mode).
"""

import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

TERM = "xterm-256color"
COLUMNS, ROWS = 80, 25
ITEMS = ["COMMAND MENU", "FONTS MENU", "PRINT MENU", "PAPER MENU", "FORMS MENU", "SAVE", "EXIT"]
# A program's burst of output is over once nothing more comes for this long.
QUIET_SECONDS = 0.3
# A guard against a program that never draws or never ends.
GUARD_SECONDS = 15.0
# Targets for eds-setup: bytes per move of the 15-cell bar; start-up and memory no worse than dialog's.
BYTES_PER_MOVE_TARGET = 75


def terminal_key(capability):
    return subprocess.run(["tput", "-T", TERM, capability], stdout=subprocess.PIPE, check=True).stdout


class Terminal:
    """One pseudo-terminal for every run; each program becomes its controlling process in turn."""

    def __init__(self):
        self.primary, self.secondary = os.openpty()
        fcntl.ioctl(self.secondary, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.modes = termios.tcgetattr(self.secondary)

    def reset(self):
        termios.tcsetattr(self.secondary, termios.TCSANOW, self.modes)
        self.read_burst(quiet=0.05, first_byte_guard=0.05)

    def read_burst(self, quiet=QUIET_SECONDS, first_byte_guard=GUARD_SECONDS):
        """What the program writes until it has been quiet for `quiet` seconds; the time of the last byte."""
        data = b""
        last = None
        deadline = time.monotonic() + first_byte_guard
        while True:
            wait = quiet if data else max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.primary], [], [], wait)
            if not ready:
                return data, last
            try:
                chunk = os.read(self.primary, 65536)
            except OSError:
                return data, last
            if not chunk:
                return data, last
            data += chunk
            last = time.monotonic()

    def spawn(self, argv):
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": TERM, "LANG": "C.UTF-8",
                       "HOME": "/nonexistent"}
        secondary = self.secondary

        def as_terminal_session():
            os.setsid()
            fcntl.ioctl(secondary, termios.TIOCSCTTY, 0)

        with open(os.devnull, "wb") as devnull:
            return subprocess.Popen(argv, stdin=secondary, stdout=secondary, stderr=devnull, env=environment,
                                    preexec_fn=as_terminal_session, close_fds=True)

    def send(self, data):
        os.write(self.primary, data)


class Program:
    def __init__(self, name, argv, expected_texts, leave_keys):
        self.name = name
        self.argv = argv
        self.expected_texts = expected_texts
        self.leave_keys = leave_keys


def measure_run(terminal, program, down, up):
    terminal.reset()
    started = time.monotonic()
    child = program_process = terminal.spawn(program.argv)
    screen, last_byte = terminal.read_burst()
    missing = [text for text in program.expected_texts if text.encode() not in screen]
    if missing:
        child.kill()
        child.wait()
        raise RuntimeError("%s: the first screen lacks %s" % (program.name, missing))
    startup = last_byte - started

    moves = []
    for key in [down] * 6 + [up] * 6:
        terminal.send(key)
        update, _ = terminal.read_burst(quiet=0.1, first_byte_guard=2.0)
        moves.append(len(update))

    # Read while the program still runs: a child's own rusage would count the Python it was forked from.
    peak_kib = None
    for key in program.leave_keys:
        peak_kib = peak_resident_kib(program_process.pid)
        terminal.send(key)
        terminal.read_burst(quiet=0.1, first_byte_guard=1.0)
    try:
        _, status, _ = wait4_with_guard(program_process.pid)
    except TimeoutError:
        os.kill(program_process.pid, signal.SIGKILL)
        raise RuntimeError("%s did not end after %r" % (program.name, program.leave_keys))
    program_process.returncode = os.waitstatus_to_exitcode(status)
    terminal.read_burst(quiet=0.05, first_byte_guard=0.2)
    return {"startup": startup, "first_screen": len(screen), "moves": moves, "peak_kib": peak_kib}


def peak_resident_kib(pid):
    """VmHWM: the most memory the process has had resident since its exec."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for process %d" % pid)


def wait4_with_guard(pid):
    deadline = time.monotonic() + GUARD_SECONDS
    while time.monotonic() < deadline:
        found, status, usage = os.wait4(pid, os.WNOHANG)
        if found == pid:
            return found, status, usage
        time.sleep(0.01)
    raise TimeoutError()


def summary(runs):
    moves = [m for run in runs for m in run["moves"]]
    return {
        "bytes_per_move": statistics.mean(moves),
        "bytes_per_move_max": max(moves),
        "startup_ms": statistics.median(run["startup"] for run in runs) * 1000,
        "startup_quartiles_ms": [q * 1000 for q in statistics.quantiles((run["startup"] for run in runs), n=4)],
        "peak_kib": statistics.median(run["peak_kib"] for run in runs),
        "first_screen": statistics.median(run["first_screen"] for run in runs),
    }


def verdicts(eds, dialog):
    return {
        "bytes": eds["bytes_per_move_max"] <= BYTES_PER_MOVE_TARGET,
        "startup": eds["startup_ms"] <= dialog["startup_ms"],
        "memory": eds["peak_kib"] <= dialog["peak_kib"],
    }


def table(results, runs):
    """Markdown: one column per program, dialog last; then each eds-setup build against the targets."""
    names = list(results)
    dialog = results[names[-1]]
    rows = [
        ("bytes per arrow-key move, mean (max)",
         lambda r: "%.1f (%d)" % (r["bytes_per_move"], r["bytes_per_move_max"])),
        ("start to first complete screen, median (quartiles)",
         lambda r: "%.1f ms (%.1f-%.1f)" % (r["startup_ms"], r["startup_quartiles_ms"][0],
                                            r["startup_quartiles_ms"][2])),
        ("peak resident memory (VmHWM), median", lambda r: "%d KiB" % r["peak_kib"]),
        ("bytes of the first screen", lambda r: "%d" % r["first_screen"]),
    ]
    lines = ["| %d runs each, one %dx%d pty, TERM=%s | %s |" % (runs, COLUMNS, ROWS, TERM, " | ".join(names)),
             "|---|" + "---:|" * len(names)]
    for label, cell in rows:
        lines.append("| %s | %s |" % (label, " | ".join(cell(results[name]) for name in names)))
    lines.append("")
    all_met = {}
    for name in names[:-1]:
        met = verdicts(results[name], dialog)
        all_met[name] = all(met.values())
        lines.append("%s: at most %d bytes per move %s; start-up no worse than dialog's %s; peak memory no "
                     "worse than dialog's %s." % (name, BYTES_PER_MOVE_TARGET,
                                                  *("met" if met[k] else "MISSED"
                                                    for k in ("bytes", "startup", "memory"))))
        lines.append("")
    return "\n".join(lines).rstrip() + "\n", all_met


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", action="append", required=True, metavar="LABEL=PATH",
                        help="an eds-setup binary and the name of its column; repeat for more builds")
    parser.add_argument("--dialog", required=True, help="the dialog binary")
    parser.add_argument("--runs", type=int, default=60)
    parser.add_argument("--results", help="also write the table to this Markdown file")
    parser.add_argument("--note", action="append", default=[], help="a line for the results file")
    args = parser.parse_args()

    down, up, enter = terminal_key("kcud1"), terminal_key("kcuu1"), b"\r"
    programs = []
    for build in args.build:
        label, path = build.split("=", 1)
        # EXIT is one Up from COMMAND MENU; Enter opens the exit dialog, Enter confirms.
        programs.append(Program(label, [os.path.abspath(path)], ITEMS + ["Next Menu"], [up, enter, enter]))
    # dialog colours each item's first letter, its hot key, apart from the rest.
    programs.append(Program("dialog --menu", [args.dialog, "--no-items", "--menu", "MAIN MENU", "16", "30", "7",
                                              *ITEMS], [item[1:] for item in ITEMS], [enter]))
    terminal = Terminal()
    # Interleaved, so a change in the machine's load falls on all alike.
    runs = {program.name: [] for program in programs}
    for program in programs:
        measure_run(terminal, program, down, up)  # warm-up: files in the page cache, not counted
    for _ in range(args.runs):
        for program in programs:
            runs[program.name].append(measure_run(terminal, program, down, up))
    results = {program.name: summary(runs[program.name]) for program in programs}

    text, all_met = table(results, args.runs)
    print(text, end="")
    if args.results:
        with open(args.results, "w") as f:
            f.write("# eds-setup against dialog(1)\n\n")
            f.write("Measured by `bench/run` on %s with dialog %s: the category menu of eds-setup and `dialog "
                    "--menu` with the same seven items, each started, moved six times down and six times up "
                    "with the terminal's own keys (ESC O B, ESC O A), and left.\n\n" % (
                        time.strftime("%Y-%m-%d"), dialog_version(args.dialog)))
            for note in args.note:
                f.write(note + "\n\n")
            f.write(text)
    return 0


def dialog_version(dialog):
    result = subprocess.run([dialog, "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.stdout.strip().replace("Version: ", "")


if __name__ == "__main__":
    sys.exit(main())
