"""The program's screens as the end-to-end suites expect them, the key walks that reach them, and a
print server on the loopback address: what the tour and the fault suites share.

Positions are screen (column, row), 1-based; colours are PC colour numbers, turned into what tmux
reports by Look for the terminal type and locale the program runs under.
"""

import os
import shlex
import socket
import threading
import time

from e2e_support import BLACK as CURSES_BLACK, GUARD_SECONDS, KEY_HELP, TITLE, PaneTestCase

# PC text colours, as the program draws them.
PC_BLACK, PC_BLUE, PC_RED, PC_GREY, PC_WHITE = 0, 1, 4, 7, 15

# The stream every printer and macro file gets, with the five EDS values at these offsets.
EDS_VALUE_OFFSETS = (8, 14, 20, 26, 32)
COMMAND_STREAM_TEMPLATE = bytes.fromhex("1B1A09 1B4D57010100 1B4D57010000 1B4D57010300 1B4D57010200 "
                                        "1B4D57010500 1B40")
# The typical run: RAM USAGE set to DOWNLOAD, everything else at its default.
TYPICAL_RUN_STREAM = bytes.fromhex("1B1A09 1B4D57010140 1B4D57010000 1B4D57010300 1B4D57010200 "
                                   "1B4D57010500 1B40")


def stream_with(values, fixed=COMMAND_STREAM_TEMPLATE):
    """`fixed` with the five EDS values (eds1, eds0, eds3, eds2, eds5) put in."""
    stream = bytearray(fixed)
    for offset, value in zip(EDS_VALUE_OFFSETS, values):
        stream[offset] = value
    return bytes(stream)


# Panels by their (left, top) position; item texts start three columns right of `left`.
LEFT, MIDDLE, RIGHT = (9, 5), (31, 5), (53, 5)
MIDDLE_COLUMN = (31, 4, 50, 23)
RIGHT_COLUMN = (53, 4, 72, 23)
DIALOG_AREA = (31, 4, 72, 23)

MAIN_MENU_ITEMS = [(4, "COMMAND MENU"), (6, "FONTS MENU"), (8, "PRINT MENU"), (10, "PAPER MENU"),
                   (12, "FORMS MENU"), (14, "SAVE"), (16, "EXIT")]
COMMAND_MENU_ITEMS = [(4, "EMULATION"), (6, "RAM USAGE"), (8, "GRAPHICS DIR.")]
SAVE_MENU_ITEMS = [(4, "PROGRAM EDS"), (6, "PROGRAM MACRO"), (8, "LOAD MACRO")]
EMULATION_ITEMS = [(2, "STANDARD/EPSON"), (4, "IBM")]
RAM_USAGE_ITEMS = [(2, "BUFFER"), (4, "DOWNLOAD")]
MACRO_SLOT_ITEMS = [(2, "NONE    ")] + [(2 + 2 * n, "MACRO #%d" % n) for n in range(1, 9)]

PREVIEW_LABELS = ["EMULATION -------- : ", "RAM USAGE -------- : ", "AUTO LF WITH CR -- : ",
                  "AUTO SHEET FEEDER  : ", "GRAPHICS DIRECTION : ", "MULTI-PART MODE -- : ",
                  "PAPER-OUT DETECTOR : ", "SHORT TEAR OFF ----: ", "PRINTABLE AREA ----: ",
                  "PRINT MODE --------: ", "PAGE LENGTH ------ : ", "CHARACTER TABLE -- : ",
                  "IBM CODE PAGE ---- : ", "INTL. CHARACTER SET: ", "LETTER QUALITY FONT: "]
TYPICAL_RUN_PREVIEW = ["STANDARD/EPSON", "DOWNLOAD", "DISABLED", "NOT INSTALLED", "BI-DIRECTIONAL", "DISABLED",
                       "ENABLED", "DISABLED", "TYPE A", "10 CPI DRAFT", "11 INCH", "GRAPHICS", "#437", "N/A",
                       "TMS-ROMN"]

TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT = "\u250c", "\u2510", "\u2514", "\u2518"
HORIZONTAL, VERTICAL, DOUBLE_HORIZONTAL = "\u2500", "\u2502", "\u2550"

# Without Unicode the program draws lines with the terminal's line-drawing set (VT100 letters).
LINE_LETTERS = {TOP_LEFT: "l", TOP_RIGHT: "k", BOTTOM_LEFT: "m", BOTTOM_RIGHT: "j", HORIZONTAL: "q",
                VERTICAL: "x", DOUBLE_HORIZONTAL: "q"}
# The arrows: line-drawing letters where the terminal description has them, else curses' ASCII.
ARROWS = {"\u2191": ("-", "^"), "\u2193": (".", "v"), "\u2192": ("+", ">"), "\u2190": (",", "<")}
TERMINALS_WITH_ARROWS = ("linux",)
TERMINALS_WITH_16_COLOURS = ("xterm-256color",)
TERMINALS_WITHOUT_ALTERNATE_SCREEN = ("linux",)


def curses_colour(pc):
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)


class Look:
    """How the program's cells show in the pane for one terminal type and locale."""

    def __init__(self, term, lang):
        self.term, self.lang = term, lang
        self.utf8 = lang.upper().replace("-", "").endswith("UTF8")
        self.sixteen = term in TERMINALS_WITH_16_COLOURS

    def style(self, fg, bg):
        """(fg, bg, bold) as tmux reports PC colour fg on bg."""
        bright = fg >= 8
        if bright and self.sixteen:
            return curses_colour(fg & 7) + 8, curses_colour(bg), False
        return curses_colour(fg & 7), curses_colour(bg), bright

    def glyph(self, ch):
        """(character, drawn from the line-drawing set) for a character the program draws."""
        if self.utf8:
            return ch, False
        if ch in LINE_LETTERS:
            return LINE_LETTERS[ch], True
        if ch in ARROWS:
            letter, ascii_stand_in = ARROWS[ch]
            return (letter, True) if self.term in TERMINALS_WITH_ARROWS else (ascii_stand_in, False)
        return ch, False

    def __repr__(self):
        return "TERM=%s LANG=%s" % (self.term, self.lang)


LOOKS = [Look("xterm-256color", "C.UTF-8"), Look("linux", "C.UTF-8"), Look("xterm-256color", "C"),
         Look("linux", "C")]


class PrintServer:
    """A raw TCP print server on 127.0.0.1: keeps what each connection sent until it closed."""

    def __init__(self, port=0):
        self.listener = socket.create_server(("127.0.0.1", port))
        self.listener.settimeout(GUARD_SECONDS)
        self.port = self.listener.getsockname()[1]
        self.received = []  # one bytes object per connection, once it has closed
        self.done = threading.Condition()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return  # closed, or nobody came within the guard
            with connection:
                connection.settimeout(GUARD_SECONDS)
                data = b""
                try:
                    while chunk := connection.recv(4096):
                        data += chunk
                except OSError:
                    pass
            with self.done:
                self.received.append(data)
                self.done.notify_all()

    def wait_for_connections(self, count):
        with self.done:
            self.done.wait_for(lambda: len(self.received) >= count, GUARD_SECONDS)
            return list(self.received)

    def close(self):
        # A shutdown wakes the accept that is waiting; a close alone would leave it to its time-out.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.thread.join(GUARD_SECONDS)
        self.listener.close()


def refused_port():
    """A loopback port nobody listens on: connecting to it is refused."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ScreenCase(PaneTestCase):
    """Checks of whole screens and the key walks between them."""

    look = LOOKS[0]

    def start(self, term="xterm-256color", lang="C.UTF-8", **kwargs):
        self.look = Look(term, lang)
        return super().start(term=term, lang=lang, **kwargs)

    def assert_given_back(self, alternate_screen=None):
        if alternate_screen is None:
            alternate_screen = self.look.term not in TERMINALS_WITHOUT_ALTERNATE_SCREEN
        super().assert_given_back(alternate_screen)

    def settle(self, condition, what):
        """The pane once `condition` holds and two captures in a row agree: a whole update, not part."""
        previous = None
        deadline = time.monotonic() + GUARD_SECONDS
        while True:
            grid = self.tmux.grid()
            if condition(grid) and previous is not None and grid.same_as(previous) is None:
                return grid
            if time.monotonic() > deadline:
                self.fail("%s did not happen (%s); the pane shows:\n%s" % (what, self.look, grid.dump()))
            previous = grid if condition(grid) else None
            time.sleep(0.01)

    def press(self, *keys, until, what):
        self.tmux.send(*keys)
        return self.settle(until, what)

    # --- cells ---

    def cell_problem(self, grid, column, row, ch, fg, bg):
        """None when the cell shows ch in PC colours fg on bg (blanks: only the background counts)."""
        want_ch, want_line = self.look.glyph(ch)
        got, style = grid.char(column, row), grid.style(column, row)
        want_fg, want_bg, want_bold = self.look.style(fg, bg)
        if ch == " ":
            if got == " " and style.bg == want_bg and not style.reverse:
                return None
        elif (got, style.line_drawing, style.fg, style.bg, style.bold, style.reverse) == \
                (want_ch, want_line, want_fg, want_bg, want_bold, False):
            return None
        return "cell (%d, %d) shows %r %r, expected %r in PC colour %d on %d (%s)" % (
            column, row, got, style, ch, fg, bg, self.look)

    def expect_text(self, grid, column, row, text, fg, bg, where=""):
        for i, ch in enumerate(text):
            problem = self.cell_problem(grid, column + i, row, ch, fg, bg)
            if problem:
                self.fail("%s: %s\n%s" % (where or repr(text), problem, grid.dump()))

    def expect_area(self, grid, area, bg, where):
        """Every cell of (left, top, right, bottom) blank on bg."""
        left, top, right, bottom = area
        for row in range(top, bottom + 1):
            self.expect_text(grid, left, row, " " * (right - left + 1), PC_BLACK, bg, where)

    def expect_box(self, grid, area, fg, bg, where):
        left, top, right, bottom = area
        self.expect_text(grid, left, top, TOP_LEFT + HORIZONTAL * (right - left - 1) + TOP_RIGHT, fg, bg, where)
        self.expect_text(grid, left, bottom, BOTTOM_LEFT + HORIZONTAL * (right - left - 1) + BOTTOM_RIGHT, fg, bg,
                         where)
        for row in range(top + 1, bottom):
            self.expect_text(grid, left, row, VERTICAL, fg, bg, where)
            self.expect_text(grid, right, row, VERTICAL, fg, bg, where)

    def expect_shadow(self, grid, body, where):
        """The one-column strip left of a body and the one-row strip under it, black."""
        left, top, right, bottom = body
        self.expect_area(grid, (left - 1, top + 1, left - 1, bottom + 1), PC_BLACK, where + " shadow")
        self.expect_area(grid, (left - 1, bottom + 1, right - 1, bottom + 1), PC_BLACK, where + " shadow")

    def expect_dialog(self, grid, body, body_colour, box_colour, where):
        left, top, right, bottom = body
        self.expect_shadow(grid, body, where)
        self.expect_box(grid, (left + 1, top, right - 1, bottom), box_colour, body_colour, where + " box")
        self.expect_area(grid, (left, top, left, bottom), body_colour, where + " body")
        self.expect_area(grid, (right, top, right, bottom), body_colour, where + " body")

    def expect_panel(self, grid, position, title, items, bar_row, where):
        """A panel at `position`: shadow, body, box, separators, title, items, the bar on `bar_row`."""
        left, top = position
        body = (left + 1, top - 1, left + 19, top + 17)
        self.expect_dialog(grid, body, PC_GREY, PC_BLACK, where)
        texts = dict(items)
        for r in range(2, 19):
            row = top - 2 + r
            if r % 2 == 1:
                rule = DOUBLE_HORIZONTAL if title and r == 3 else HORIZONTAL
                self.expect_text(grid, left + 3, row, rule * 15, PC_BLACK, PC_GREY, where + " row %d" % r)
            elif title and r == 2:
                self.expect_text(grid, left + 3, row, title, PC_RED, PC_GREY, where + " title")
            elif r == bar_row:
                self.expect_text(grid, left + 3, row, texts[r].ljust(15), PC_WHITE, PC_BLACK, where + " bar")
            else:
                self.expect_text(grid, left + 3, row, texts.get(r, "").ljust(15), PC_BLACK, PC_GREY,
                                 where + " item row %d" % r)

    def expect_frame(self, grid, where):
        """What is drawn once and never covered: frame, title line, key-help line, blank outer columns."""
        self.expect_box(grid, (2, 1, 79, 25), PC_WHITE, PC_BLUE, where + ": frame")
        self.expect_text(grid, 8, 2, TITLE, PC_WHITE, PC_BLUE, where + ": title line")
        pieces = [(KEY_HELP[:6], PC_RED)]
        rest = KEY_HELP[6:]
        for arrow in ("\u2190", "\u2192"):
            words, rest = rest.split(arrow, 1)
            pieces += [(words, PC_BLACK), (arrow, PC_RED)]
        pieces.append((rest, PC_BLACK))
        column = 5
        for text, colour in pieces:
            self.expect_text(grid, column, 24, text, colour, PC_GREY, where + ": key-help line")
            column += len(text)
        for row in range(1, 26):
            for column in (1, 80):
                self.expect_text(grid, column, row, " ", PC_BLACK, PC_BLUE, where + ": outer column")

    def expect_main_menu(self, grid, bar_row, where):
        self.expect_frame(grid, where)
        self.expect_panel(grid, LEFT, "MAIN MENU", MAIN_MENU_ITEMS, bar_row, where + ": MAIN MENU")

    def expect_preview(self, grid, values, where):
        body = (32, 4, 72, 22)
        self.expect_dialog(grid, body, PC_GREY, PC_BLACK, where)
        self.expect_text(grid, 34, 5, "***********  EDS PREVIEW  ***********", PC_RED, PC_GREY, where + " title")
        for i, (label, value) in enumerate(zip(PREVIEW_LABELS, values)):
            self.expect_text(grid, 35, 6 + i, label + value.ljust(70 - 56 + 1), PC_BLACK, PC_GREY,
                             where + " row %d" % (3 + i))
        self.expect_text(grid, 34, 21, "\"Enter\" - To Program, \"Esc\" - To Exit", PC_WHITE, PC_GREY,
                         where + " prompt")

    def expect_exit_dialog(self, grid, where):
        self.expect_dialog(grid, (32, 4, 72, 22), PC_GREY, PC_BLACK, where)
        for column, row, text, colour in [(41, 6, "EXIT EDS SET-UP UTILITY", PC_BLACK),
                                          (37, 9, "Do You Really Want To Leave The", PC_BLACK),
                                          (37, 10, "EDS Set-Up Utility?", PC_BLACK),
                                          (44, 13, "\"Enter\" - To Exit", PC_WHITE),
                                          (44, 15, "\"Esc\" - Goes Back", PC_WHITE)]:
            self.expect_text(grid, column, row, text, colour, PC_GREY, where)

    # --- where the bar is ---

    def bar_on(self, grid, position, row):
        left, top = position
        return all(grid.style(left + 3 + i, top - 2 + row).bg == CURSES_BLACK for i in range(15))

    def bar_and_text(self, position, row, text):
        left, top = position
        return lambda g: self.bar_on(g, position, row) and g.text(left + 3, top - 2 + row, len(text)) == text

    # --- key walks from the start screen; each returns the settled pane ---

    def move_bar(self, position, items, from_row, to_row):
        """Moves a menu's bar with Down or Up, without wrapping, and waits for it on `to_row`."""
        key = "Down" if to_row > from_row else "Up"
        steps = abs(to_row - from_row) // 2
        if steps:
            self.tmux.send(*[key] * steps)
        return self.settle(self.bar_and_text(position, to_row, dict(items)[to_row]),
                           "the bar on %r" % dict(items)[to_row])

    def to_category(self, row, from_row=4):
        return self.move_bar(LEFT, MAIN_MENU_ITEMS, from_row, row)

    def open_save_menu(self):
        self.to_category(14)
        return self.press("Enter", until=lambda g: g.text(34, 5, 9) == "SAVE MENU" and self.bar_on(g, MIDDLE, 4),
                          what="the SAVE MENU on PROGRAM EDS")

    def open_preview(self):
        """From the save menu on PROGRAM EDS."""
        return self.press("Enter", until=lambda g: g.contains("EDS PREVIEW") and g.contains("To Program"),
                          what="the EDS preview")

    def open_emulation_picker(self):
        self.press("Enter", until=self.bar_and_text(MIDDLE, 4, "EMULATION"), what="COMMAND MENU on EMULATION")
        return self.press("Enter", until=self.bar_and_text(RIGHT, 2, "STANDARD/EPSON"),
                          what="the emulation picker on STANDARD/EPSON")

    def open_macro_picker(self, save_row, bar_row, from_row=4):
        """From the save menu with its bar on `from_row`: to `save_row` and into its slot picker."""
        self.move_bar(MIDDLE, SAVE_MENU_ITEMS, from_row, save_row)
        return self.press("Enter", until=lambda g: self.bar_on(g, RIGHT, bar_row) and
                          g.text(56, 21, 8) == "MACRO #8", what="the macro slot picker on row %d" % bar_row)

    def macro_dialog_shown(self, grid, number):
        return grid.text(55, 9, 15) == "      MACRO  #%d" % number

    def read_file(self, path):
        with open(path, "rb") as f:
            return f.read()

    def record_output(self):
        """From now on, what the program writes to the terminal lands in the returned file."""
        path = os.path.join(self.workdir, "output-%d" % time.monotonic_ns())
        self.tmux.run("pipe-pane", "-O", "-t", "0", "cat > " + shlex.quote(path))
        return path

    def files_in(self, directory):
        return sorted(name for name in os.listdir(directory))
