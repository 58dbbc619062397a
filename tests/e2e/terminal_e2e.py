#!/usr/bin/env python3
"""End-to-end tests of the built eds-setup in a real terminal: tmux runs it in an 80x25 pane, keys are
sent by name and the pane is read back with its colours.

Usage: terminal_e2e.py BINARY [unittest arguments, e.g. CommandLine or Terminal.test_resize]
Needs python3 (standard library only) and tmux; exits 77 (skipped) when tmux is missing.
"""

import os
import shlex
import signal
import subprocess
import sys
import time
import unittest

import e2e_support as support
from e2e_support import (BLACK, BLUE, CATEGORIES, GUARD_SECONDS, KEY_HELP, LIGHT_GREY, RED,
                         TITLE, WHITE, PaneTestCase, program_environment)


# ---------------------------------------------------------------------------------------------------
# Tests without a terminal

class CommandLine(unittest.TestCase):
    def run_program(self, *args, stdin=subprocess.DEVNULL):
        return subprocess.run([support.BINARY, *args], stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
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
                 (["shows"], "eds-setup: unexpected argument 'shows'")]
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

class Terminal(PaneTestCase):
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
        self.tmux.send(shlex.quote(support.BINARY), "Enter")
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


if __name__ == "__main__":
    sys.exit(support.run_suites(__doc__, needs_tmux=lambda selected: not selected or not all(
        name.startswith("CommandLine") for name in selected)))
