#!/usr/bin/env python3
"""Faults of the program's surroundings, in every state a user can leave it in: the terminal hung up,
SIGTERM and SIGINT, a terminal whose input has come to its end, and a terminal made smaller than
80x25 and large again.

Usage: faults_e2e.py BINARY [unittest arguments, e.g. Faults.test_hang_up_in_every_state]
Needs python3 (standard library only); tmux for all but EndOfInput, exits 77 (skipped) when it is missing.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_support as support
from e2e_support import drain, open_terminal
from e2e_flows import (LEFT, MACRO_SLOT_ITEMS, MIDDLE, RIGHT, ScreenCase, refused_port)

# The program must be gone this soon after its terminal went away.
HANG_UP_LIMIT_SECONDS = 1.0


class UnansweringPrintServer:
    """A loopback port whose queue of connections waiting to be accepted is full: the kernel drops
    further connection requests, so a client waits for its own connect time-out."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []
        # Connections that the kernel completes on its own until the queue is full, then one it leaves
        # waiting: from then on every connection request is dropped.
        while not self._waiting() & self._filler_ports():
            if len(self.fillers) == 16:
                raise AssertionError("the listener on port %d kept taking connections" % self.port)
            filler = socket.socket()
            filler.setblocking(False)
            filler.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(filler)
            time.sleep(0.01)

    def _filler_ports(self):
        return {filler.getsockname()[1] for filler in self.fillers}

    def _waiting(self):
        """Local ports of the sockets still asking to connect to the port (TCP state SYN_SENT)."""
        ports = set()
        with open("/proc/net/tcp") as table:
            for line in table.readlines()[1:]:
                fields = line.split()
                if int(fields[2].split(":")[1], 16) == self.port and fields[3] == "02":
                    ports.add(int(fields[1].split(":")[1], 16))
        return ports

    def wait_for_a_connection_attempt(self):
        """Returns once someone besides the fillers waits to connect."""
        deadline = time.monotonic() + support.GUARD_SECONDS
        while not self._waiting() - self._filler_ports():
            if time.monotonic() > deadline:
                raise AssertionError("nobody tried to connect to port %d" % self.port)
            time.sleep(0.01)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for filler in self.fillers:
            filler.close()
        self.listener.close()


# ---------------------------------------------------------------------------------------------------
# The states, each reached from the start screen; a reach returns the settled pane.

def reach_category_menu(case):
    return case.settle(case.bar_and_text(LEFT, 4, "COMMAND MENU"), "the category menu")


def reach_group_menu(case):
    return case.press("Enter", until=case.bar_and_text(MIDDLE, 4, "EMULATION"), what="COMMAND MENU")


def reach_value_picker(case):
    return case.open_emulation_picker()


def reach_exit_dialog(case):
    case.to_category(16)
    return case.press("Enter", until=lambda g: g.text(44, 15, 17) == "\"Esc\" - Goes Back", what="the exit dialog")


def reach_preview(case):
    case.open_save_menu()
    return case.open_preview()


def reach_programming_error(case):
    reach_preview(case)
    return case.press("Enter", until=lambda g: g.contains("PROGRAMMING ERROR") and
                      g.text(45, 19, 15) == "\"Esc\" - To Exit", what="the programming-error dialog")


def reach_macro_slot_picker(case):
    case.open_save_menu()
    return case.open_macro_picker(8, 2)


def reach_macro_confirmation(case):
    case.open_save_menu()
    case.open_macro_picker(6, 2)
    case.move_bar(RIGHT, MACRO_SLOT_ITEMS, 2, 4)
    return case.press("Enter", until=lambda g: case.macro_dialog_shown(g, 1) and
                      g.text(54, 16, 21) == " \"Enter\" - To Program", what="the PROGRAM MACRO confirmation")


def reach_missing_file_notice(case):
    reach_macro_slot_picker(case)
    case.move_bar(RIGHT, MACRO_SLOT_ITEMS, 2, 4)
    case.press("Enter", until=lambda g: case.macro_dialog_shown(g, 1) and
               g.text(54, 16, 19) == "  \"Enter\" - To Load", what="the LOAD MACRO confirmation")
    return case.press("Enter", until=lambda g: g.contains("NO MACRO FILE DETECTED ON DISK") and
                      g.text(45, 21, 15) == "\"Esc\" - To Exit", what="the missing-file dialog")


def reach_save_menu_after_writing_a_macro(case):
    reach_macro_confirmation(case)
    return case.press("Enter", until=lambda g: case.bar_on(g, MIDDLE, 6) and not g.contains("MACRO  #"),
                      what="the save menu after PROGRAM MACRO")


# (name, reach, the files the state leaves in the directory)
STATES = [
    ("category menu", reach_category_menu, []),
    ("group menu", reach_group_menu, []),
    ("value picker", reach_value_picker, []),
    ("exit dialog", reach_exit_dialog, []),
    ("preview", reach_preview, []),
    ("programming-error dialog", reach_programming_error, []),
    ("macro slot picker", reach_macro_slot_picker, []),
    ("macro confirmation", reach_macro_confirmation, []),
    ("missing-file dialog", reach_missing_file_notice, []),
    ("save menu after a macro was written", reach_save_menu_after_writing_a_macro, ["MACRO1.ZBL"]),
]


class Faults(ScreenCase):
    def start_in(self, name, hup="default"):
        """Starts the program in a fresh directory of its own, the printer not reachable."""
        directory = tempfile.mkdtemp(prefix="cwd-" + name.replace(" ", "-") + "-", dir=self.workdir)
        self.start(hup=hup, args=["--port", "socket://127.0.0.1:%d" % refused_port()], cwd=directory)
        return directory

    def test_hang_up_in_every_state_ends_the_program_within_a_second_leaving_no_file(self):
        # "ignored": as under nohup, no signal comes; the input's end alone must end the run.
        for hup, status in (("default", 128 + signal.SIGHUP), ("ignored", 1)):
            for name, reach, files in STATES:
                with self.subTest(state=name, hang_up_signal=hup):
                    directory = self.start_in(name, hup)
                    reach(self)
                    hung_up_at = time.time()
                    self.tmux.kill_session()
                    result = self.result()
                    self.assertEqual(result["returncode"], status, "exit status")
                    self.assertLess(result["ended_at"] - hung_up_at, HANG_UP_LIMIT_SECONDS,
                                    "seconds from the hang-up to the program's end")
                    self.assertEqual(self.files_in(directory), files, "files left in the directory")

    def test_sigterm_and_sigint_in_every_state_give_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            for name, reach, files in STATES:
                with self.subTest(state=name, signal=sig.name):
                    directory = self.start_in(name)
                    reach(self)
                    os.kill(self.program_pid(), sig)
                    result = self.result()
                    self.assertEqual(result["returncode"], 128 + sig, "exit status")
                    self.assertTrue(result["modes_same"], "terminal modes as before the program")
                    self.assert_given_back()
                    self.assertEqual(self.files_in(directory), files, "files left in the directory")

    def test_stop_while_the_printer_keeps_the_program_waiting_ends_it_within_a_second(self):
        # A print server that takes no more connections: connecting waits for the whole connect time-out.
        # "hang-up, SIGHUP ignored": as under nohup, only the terminal itself tells.
        for how in ("SIGTERM", "SIGINT", "hang-up", "hang-up, SIGHUP ignored"):
            with self.subTest(how=how), UnansweringPrintServer() as server:
                directory = tempfile.mkdtemp(prefix="cwd-busy-", dir=self.workdir)
                self.start(hup="ignored" if how.endswith("ignored") else "default",
                           args=["--port", "socket://127.0.0.1:%d" % server.port], cwd=directory)
                reach_preview(self)
                output = self.record_output()
                self.tmux.send("Enter")
                server.wait_for_a_connection_attempt()
                stopped_at = time.time()
                if how.startswith("hang-up"):
                    self.tmux.kill_session()
                else:
                    os.kill(self.program_pid(), getattr(signal, how))
                result = self.result()
                self.assertLess(result["ended_at"] - stopped_at, HANG_UP_LIMIT_SECONDS,
                                "seconds from the %s to the program's end" % how)
                if how == "hang-up":
                    self.assertEqual(result["returncode"], 128 + signal.SIGHUP)
                elif how.startswith("hang-up"):
                    self.assertEqual(result["returncode"], 1, "no key can come, and no signal said why")
                else:
                    self.assertEqual(result["returncode"], 128 + getattr(signal, how))
                    self.assertTrue(result["modes_same"], "terminal modes as before the program")
                    self.assert_given_back()
                    # The attempt given up is no printer fault to ring for.
                    self.assertNotIn(b"\x07", self.read_file(output), "bell on the way out")
                self.assertEqual(self.files_in(directory), [], "files left in the directory")

    def test_resize_below_80x25_and_back_in_every_state_repaints_the_whole_screen(self):
        sizes = [(60, 20), (79, 25), (80, 24)]
        for name, reach, _ in STATES:
            with self.subTest(state=name):
                self.start_in(name)
                base = reach(self)
                for width, height in sizes:
                    self.tmux.resize(width, height)
                    notice = "eds-setup needs a terminal of at least 80x25; this one is %dx%d." % (width, height)
                    grid = self.wait_until(lambda g: " ".join(g.line(r).strip() for r in range(1, height + 1)
                                                              if g.line(r).strip()) == notice,
                                           "the size notice at %dx%d" % (width, height))
                    self.assertFalse(grid.contains("MAIN MENU"), "only the notice shows:\n" + grid.dump())
                    # Not acted on while the screen cannot be seen: each would change what is shown.
                    self.tmux.send("Down", "Escape", "Left")
                    self.tmux.resize(80, 25)
                    self.settle(lambda g: g.same_as(base) is None, "the whole screen back after %dx%d" %
                                (width, height))


# ---------------------------------------------------------------------------------------------------
# The input's end, on pseudo-terminals this test opens itself

class EndOfInput(unittest.TestCase):
    """Standard input at its end while the program waits for a key: it must end, not spin."""

    def run_until_input_ends(self, same_terminal):
        display, display_side = open_terminal()
        keyboard, keyboard_side = (display, display_side) if same_terminal else open_terminal()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        # A session without a controlling terminal: no hang-up signal comes, only the input's end.
        child = subprocess.Popen([support.BINARY, "--port", "socket://127.0.0.1:%d" % refused_port()],
                                 stdin=keyboard_side, stdout=display_side, stderr=subprocess.DEVNULL, env=env,
                                 start_new_session=True, cwd=tempfile_directory(self))
        os.close(display_side)
        if not same_terminal:
            os.close(keyboard_side)
        shown = drain(display, lambda d: b"Next Menu" in d)
        self.assertIn(b"Next Menu", shown, "the start screen was drawn")
        closed_at = time.monotonic()
        os.close(keyboard)
        rest = b""
        if not same_terminal:
            rest = drain(display, lambda d: child.poll() is not None and b"\x1b[?1049l" in d, guard=2.0)
        try:
            status = child.wait(support.GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            self.fail("the program did not end after its input did")
        ended_after = time.monotonic() - closed_at
        if not same_terminal:
            os.close(display)
        return status, ended_after, rest

    def test_input_terminal_gone_ends_the_run_and_the_display_is_given_back(self):
        status, ended_after, rest = self.run_until_input_ends(same_terminal=False)
        self.assertEqual(status, 1, "exit status when no key can come")
        self.assertLess(ended_after, HANG_UP_LIMIT_SECONDS, "seconds from the input's end to the program's end")
        self.assertIn(b"\x1b[?1049l", rest, "the display's alternate screen left: %r" % rest)
        self.assertIn(b"\x1b[?25h", rest, "the cursor shown again: %r" % rest)

    def test_terminal_gone_without_a_hang_up_signal_ends_the_run(self):
        status, ended_after, _ = self.run_until_input_ends(same_terminal=True)
        self.assertEqual(status, 1, "exit status when no key can come")
        self.assertLess(ended_after, HANG_UP_LIMIT_SECONDS, "seconds from the input's end to the program's end")


def tempfile_directory(case):
    directory = tempfile.mkdtemp(prefix="eds-e2e-eof-")
    case.addCleanup(shutil.rmtree, directory, True)
    return directory


if __name__ == "__main__":
    sys.exit(support.run_suites(__doc__, needs_tmux=lambda selected: not selected or not all(
        name.startswith("EndOfInput") for name in selected)))
