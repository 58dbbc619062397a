#!/usr/bin/env python3
"""What the built eds-setup writes to its terminal, byte for byte, on a pseudo-terminal this test opens
itself: a move of the bar redraws the two items that changed and costs no more than 75 bytes.

Usage: output_e2e.py BINARY [unittest arguments]
Standard library only; needs tput for the terminal's key sequences.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import e2e_support as support
from e2e_support import drain, open_terminal

# Two 15-cell labels with a cursor move and a colour change each come to about 60 bytes.
MOST_BYTES_PER_MOVE = 75
ITEMS = ["COMMAND MENU", "FONTS MENU", "PRINT MENU", "PAPER MENU", "FORMS MENU", "SAVE", "EXIT"]


def terminal_key(term, capability):
    return subprocess.run(["tput", "-T", term, capability], stdout=subprocess.PIPE, check=True).stdout


def read_until_quiet(fd, data, quiet=0.05):
    """What `data` was followed by until nothing more came for `quiet` seconds."""
    while select.select([fd], [], [], quiet)[0]:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


class Output(unittest.TestCase):
    def run_moves(self, term):
        """The bytes of each of six moves down and six up, with the labels each should redraw."""
        primary, secondary = open_terminal()
        directory = tempfile.mkdtemp(prefix="eds-e2e-output-")
        self.addCleanup(shutil.rmtree, directory, True)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": term, "LANG": "C.UTF-8"}
        child = subprocess.Popen([support.BINARY, "--port", "file:" + os.path.join(directory, "out")],
                                 stdin=secondary, stdout=secondary, stderr=subprocess.DEVNULL, env=env,
                                 start_new_session=True, cwd=directory)
        os.close(secondary)
        try:
            first = drain(primary, lambda d: b"Next Menu" in d)
            self.assertIn(b"Next Menu", first, "the start screen")
            read_until_quiet(primary, first, quiet=0.2)

            down, up = terminal_key(term, "kcud1"), terminal_key(term, "kcuu1")
            moves = []
            row = 0
            for key, step in [(down, 1)] * 6 + [(up, -1)] * 6:
                old, new = ITEMS[row].ljust(15).encode(), ITEMS[row + step].ljust(15).encode()
                os.write(primary, key)
                update = drain(primary, lambda d: new in d and old in d)
                moves.append((key, old, new, read_until_quiet(primary, update)))
                row += step
            os.write(primary, up + b"\r\r")  # EXIT, its dialog, Enter
            drain(primary, lambda d: child.poll() is not None, guard=support.GUARD_SECONDS)
            self.assertEqual(child.wait(support.GUARD_SECONDS), 0)
            return moves
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
            os.close(primary)

    def test_a_bar_move_redraws_two_items_in_at_most_75_bytes(self):
        # Terminals with 16 colours or more; with 8, bright white costs a bold attribute on top.
        for term in ("xterm-256color", "tmux-256color"):
            with self.subTest(term=term):
                for number, (key, old, new, update) in enumerate(self.run_moves(term), 1):
                    what = "%s: move %d (%r) from %s to %s sent %d bytes: %r" % (
                        term, number, key, old.strip(), new.strip(), len(update), update)
                    self.assertIn(old, update, what)
                    self.assertIn(new, update, what)
                    self.assertLessEqual(len(update), MOST_BYTES_PER_MOVE, what)


if __name__ == "__main__":
    sys.exit(support.run_suites(__doc__, needs_tmux=lambda selected: False))
