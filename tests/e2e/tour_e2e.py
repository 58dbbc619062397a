#!/usr/bin/env python3
"""The whole tour of the built eds-setup in a real terminal, as a user meets it: the typical run to a
printer behind a file and behind a print server, the macro files, the error dialogs, "~" and EXIT, on
two terminal types in a UTF-8 and the C locale, with characters and colours checked where they are drawn.

Usage: tour_e2e.py BINARY [unittest arguments, e.g. Tour.test_typical_run_on_each_terminal_and_locale]
Needs python3 (standard library only) and tmux; exits 77 (skipped) when tmux is missing.
"""

import os
import sys
import time

import e2e_support as support
from e2e_flows import (COMMAND_MENU_ITEMS, COMMAND_STREAM_TEMPLATE, DIALOG_AREA, LEFT, LOOKS, MACRO_SLOT_ITEMS,
                       MAIN_MENU_ITEMS, MIDDLE, MIDDLE_COLUMN, PC_BLACK, PC_BLUE, PC_GREY, PC_RED, PC_WHITE,
                       RAM_USAGE_ITEMS, RIGHT, RIGHT_COLUMN, SAVE_MENU_ITEMS, TYPICAL_RUN_PREVIEW,
                       TYPICAL_RUN_STREAM, HORIZONTAL, PrintServer, ScreenCase, refused_port, stream_with)

DEFAULT_PREVIEW = ["STANDARD/EPSON", "INPUT BUFFER", "DISABLED", "NOT INSTALLED", "BI-DIRECTIONAL", "DISABLED",
                   "ENABLED", "DISABLED", "TYPE A", "10 CPI DRAFT", "11 INCH", "GRAPHICS", "#437", "N/A",
                   "TMS-ROMN"]

# A macro file as another run (or another copy of the program) may have left it: IBM emulation, both
# multi-part and tear-off on, 10 CPI HS draft, 12 inch, IBM table 2 with code page 850, ORATOR; and
# fixed bytes that are not the template's, which a copy keeps and the printer never sees.
LOADED_VALUES = (0x80, 0xA0, 0x70, 0x40, 0xE0)
LOADED_FIXED = bytes.fromhex("1B1A0A 1B4D57010100 1B4D57010000 1B4D57010300 1B4D57010200 1B4D57010500 1B41")
LOADED_FILE = stream_with(LOADED_VALUES, LOADED_FIXED)
LOADED_PREVIEW = ["IBM", "INPUT BUFFER", "DISABLED", "NOT INSTALLED", "BI-DIRECTIONAL", "ENABLED", "ENABLED",
                  "ENABLED", "TYPE A", "10 CPI HS-DRAFT", "12 INCH", "IBM #2", "#850", "N/A", "ORATOR"]

CONFIRMATION_BODY = (51, 8, 78, 18)
ERROR_BODY = (36, 5, 68, 20)
NOTICE_BODY = (32, 4, 72, 22)


class Tour(ScreenCase):
    # --- helpers ---

    def make_directory(self, name):
        path = os.path.join(self.workdir, name)
        os.mkdir(path)
        return path

    def wait_for_bells(self, output, count, what):
        deadline = time.monotonic() + support.GUARD_SECONDS
        while self.read_file(output).count(b"\x07") < count:
            if time.monotonic() > deadline:
                self.fail("%s: %d bell(s) expected, the terminal got %r" % (what, count, self.read_file(output)))
            time.sleep(0.01)

    def expect_right_of_main_menu_blank(self, grid, where):
        self.expect_area(grid, (3, 3, 78, 3), PC_BLUE, where)
        self.expect_area(grid, (3, 4, 8, 23), PC_BLUE, where)
        self.expect_area(grid, (29, 4, 30, 23), PC_BLUE, where)
        self.expect_area(grid, DIALOG_AREA, PC_BLUE, where)
        self.expect_area(grid, (73, 4, 78, 23), PC_BLUE, where)

    def expect_save_menu_back(self, grid, bar_row, where):
        self.expect_main_menu(grid, 14, where)
        self.expect_panel(grid, MIDDLE, "SAVE MENU", SAVE_MENU_ITEMS, bar_row, where + ": SAVE MENU")
        self.expect_area(grid, (51, 4, 78, 23), PC_BLUE, where + ": right of the save menu")

    def save_menu_back(self, bar_row):
        return lambda g: (g.text(34, 5, 9) == "SAVE MENU" and self.bar_on(g, MIDDLE, bar_row) and
                          not g.contains("EDS PREVIEW") and not g.contains("MACRO #") and
                          not g.contains("DETECTED") and not g.contains("PROGRAMMING ERROR"))

    def expect_confirmation(self, grid, number, lines, where):
        self.expect_dialog(grid, CONFIRMATION_BODY, PC_RED, PC_WHITE, where)
        self.expect_text(grid, 55, 9, "      MACRO  #%d" % number, PC_WHITE, PC_RED, where)
        self.expect_text(grid, 53, 10, HORIZONTAL * 24, PC_WHITE, PC_RED, where)
        for column, row, text in lines:
            self.expect_text(grid, column, row, text, PC_WHITE, PC_RED, where)
        self.expect_frame(grid, where)

    def confirm_macro(self, number, lines, what):
        grid = self.press("Enter", until=lambda g: self.macro_dialog_shown(g, number) and
                          g.text(54, 16, 9) != "         ", what=what)
        self.expect_confirmation(grid, number, lines, what)
        return grid

    def program_macro_lines(self, number):
        return [(54, 12, " Program EDS Settings"), (54, 13, "     As MACRO #%d" % number),
                (54, 15, "   \"Esc\" - To Exit"), (54, 16, " \"Enter\" - To Program")]

    def load_macro_lines(self, number):
        return [(53, 12, " Load MACRO #%d Settings" % number), (54, 15, "   \"Esc\" - To Exit"),
                (54, 16, "  \"Enter\" - To Load")]

    def leave_through_exit(self, from_row):
        """From the category menu with its bar on `from_row`: EXIT, its dialog, Enter; status 0."""
        self.move_bar(LEFT, MAIN_MENU_ITEMS, from_row, 16)
        grid = self.press("Enter", until=lambda g: g.text(41, 6, 23) == "EXIT EDS SET-UP UTILITY" and
                          g.text(44, 15, 17) == "\"Esc\" - Goes Back", what="the exit dialog")
        self.expect_exit_dialog(grid, "exit dialog")
        self.expect_main_menu(grid, 16, "exit dialog")
        self.tmux.send("Enter")
        result = self.result()
        self.assertEqual(result["returncode"], 0, "exit status after EXIT and Enter")
        self.assertTrue(result["modes_same"], "terminal modes as before the program")
        self.assert_given_back()

    # --- the typical run ---

    def typical_run(self, target, cwd):
        grid = self.start(self.look.term, self.look.lang, args=["--port", target], cwd=cwd)
        grid = self.settle(self.bar_and_text(LEFT, 4, "COMMAND MENU"), "the start screen")
        self.expect_main_menu(grid, 4, "start screen")
        self.expect_right_of_main_menu_blank(grid, "start screen")

        grid = self.press("Enter", until=self.bar_and_text(MIDDLE, 4, "EMULATION"), what="COMMAND MENU")
        self.expect_main_menu(grid, 4, "COMMAND MENU")
        self.expect_panel(grid, MIDDLE, "COMMAND MENU", COMMAND_MENU_ITEMS, 4, "COMMAND MENU")
        self.expect_area(grid, (51, 4, 78, 23), PC_BLUE, "COMMAND MENU: right of it")

        self.move_bar(MIDDLE, COMMAND_MENU_ITEMS, 4, 6)
        grid = self.press("Enter", until=self.bar_and_text(RIGHT, 2, "BUFFER"), what="the RAM USAGE values")
        self.expect_panel(grid, RIGHT, None, RAM_USAGE_ITEMS, 2, "RAM USAGE values")
        self.expect_panel(grid, MIDDLE, "COMMAND MENU", COMMAND_MENU_ITEMS, 6, "COMMAND MENU under the values")

        grid = self.move_bar(RIGHT, RAM_USAGE_ITEMS, 2, 4)
        self.expect_panel(grid, RIGHT, None, RAM_USAGE_ITEMS, 4, "DOWNLOAD highlighted")
        grid = self.press("Left", until=lambda g: g.text(56, 5, 6) == "      " and self.bar_on(g, MIDDLE, 6),
                          what="the values gone after Left")
        self.expect_area(grid, RIGHT_COLUMN, PC_BLUE, "right column after Left")
        self.expect_panel(grid, MIDDLE, "COMMAND MENU", COMMAND_MENU_ITEMS, 6, "COMMAND MENU back on RAM USAGE")

        grid = self.press("Left", until=lambda g: g.text(34, 5, 7) == "       ", what="COMMAND MENU gone")
        self.expect_area(grid, MIDDLE_COLUMN, PC_BLUE, "middle column after Left")
        self.expect_main_menu(grid, 4, "category menu back on COMMAND MENU")

        grid = self.open_save_menu()
        self.expect_save_menu_back(grid, 4, "SAVE MENU")
        grid = self.open_preview()
        self.expect_main_menu(grid, 14, "preview")
        self.expect_preview(grid, TYPICAL_RUN_PREVIEW, "preview")

        grid = self.press("Enter", until=self.save_menu_back(4), what="the save menu after programming")
        self.expect_save_menu_back(grid, 4, "after programming")

    def finish_typical_run(self):
        self.press("Left", until=lambda g: g.text(34, 5, 9) == "         " and self.bar_on(g, LEFT, 14),
                   what="the category menu on SAVE")
        self.leave_through_exit(14)

    def test_typical_run_on_each_terminal_and_locale_to_a_file_and_a_print_server(self):
        for look in LOOKS:
            for kind in ("file", "socket"):
                with self.subTest(look=repr(look), target=kind):
                    self.look = look
                    cwd = self.make_directory("cwd-%s-%s-%s" % (look.term, look.lang, kind))
                    if kind == "file":
                        out = os.path.join(self.workdir, "printer-%s-%s.out" % (look.term, look.lang))
                        self.typical_run("file:" + out, cwd)
                        self.assertEqual(self.read_file(out).hex(" "), TYPICAL_RUN_STREAM.hex(" "),
                                         "bytes the printer file received")
                    else:
                        server = PrintServer()
                        try:
                            self.typical_run("socket://127.0.0.1:%d" % server.port, cwd)
                            received = server.wait_for_connections(1)
                        finally:
                            server.close()
                        self.assertEqual([data.hex(" ") for data in received], [TYPICAL_RUN_STREAM.hex(" ")],
                                         "bytes the print server received, per connection")
                    self.finish_typical_run()
                    self.assertEqual(self.files_in(cwd), [], "files the run left in its directory")

    # --- macro files ---

    def test_program_macro_and_load_macro_with_real_files(self):
        cwd = self.make_directory("macros")
        with open(os.path.join(cwd, "MACRO5.ZBL"), "wb") as f:
            f.write(LOADED_FILE)
        out = os.path.join(self.workdir, "printer.out")
        self.start(args=["--port", "file:" + out], cwd=cwd)

        # PROGRAM MACRO on MACRO #2 with the default settings.
        self.open_save_menu()
        grid = self.open_macro_picker(6, 2)
        self.expect_panel(grid, RIGHT, None, MACRO_SLOT_ITEMS, 2, "macro slots for PROGRAM MACRO")
        self.expect_panel(grid, MIDDLE, "SAVE MENU", SAVE_MENU_ITEMS, 6, "SAVE MENU under the slots")
        self.move_bar(RIGHT, MACRO_SLOT_ITEMS, 2, 6)
        self.confirm_macro(2, self.program_macro_lines(2), "PROGRAM MACRO #2 confirmation")
        grid = self.press("Enter", until=self.save_menu_back(6), what="the save menu after PROGRAM MACRO")
        self.expect_save_menu_back(grid, 6, "after PROGRAM MACRO")
        self.assertEqual(self.read_file(os.path.join(cwd, "MACRO2.ZBL")).hex(" "), COMMAND_STREAM_TEMPLATE.hex(" "),
                         "MACRO2.ZBL")

        # LOAD MACRO #5: Esc in its confirmation first, then Enter.
        grid = self.open_macro_picker(8, 2, from_row=6)
        self.move_bar(RIGHT, MACRO_SLOT_ITEMS, 2, 12)
        self.confirm_macro(5, self.load_macro_lines(5), "LOAD MACRO #5 confirmation")
        grid = self.press("Escape", until=lambda g: not self.macro_dialog_shown(g, 5) and
                          self.bar_and_text(RIGHT, 12, "MACRO #5")(g), what="the slots back after Esc")
        self.expect_panel(grid, RIGHT, None, MACRO_SLOT_ITEMS, 12, "slots after Esc")
        self.expect_panel(grid, MIDDLE, "SAVE MENU", SAVE_MENU_ITEMS, 8, "SAVE MENU after Esc")
        self.expect_area(grid, (73, 4, 78, 23), PC_BLUE, "right of the slots after Esc")
        self.confirm_macro(5, self.load_macro_lines(5), "LOAD MACRO #5 confirmation again")
        grid = self.press("Enter", until=self.save_menu_back(8), what="the save menu after LOAD MACRO")
        self.expect_save_menu_back(grid, 8, "after LOAD MACRO")

        # The loaded image is what the preview shows and the printer gets; its fixed bytes are not sent.
        self.move_bar(MIDDLE, SAVE_MENU_ITEMS, 8, 4)
        grid = self.open_preview()
        self.expect_preview(grid, LOADED_PREVIEW, "preview of MACRO #5")
        self.press("Enter", until=self.save_menu_back(4), what="the save menu after programming MACRO #5")
        self.assertEqual(self.read_file(out).hex(" "), stream_with(LOADED_VALUES).hex(" "), "bytes to the printer")

        # PROGRAM MACRO opens on the slot it last used; MACRO #3 becomes a copy of the file loaded.
        self.open_macro_picker(6, 6)
        self.move_bar(RIGHT, MACRO_SLOT_ITEMS, 6, 8)
        self.confirm_macro(3, self.program_macro_lines(3), "PROGRAM MACRO #3 confirmation")
        self.press("Enter", until=self.save_menu_back(6), what="the save menu after PROGRAM MACRO #3")
        self.assertEqual(self.read_file(os.path.join(cwd, "MACRO3.ZBL")).hex(" "), LOADED_FILE.hex(" "),
                         "MACRO3.ZBL, a copy of MACRO5.ZBL")
        self.assertEqual(self.read_file(os.path.join(cwd, "MACRO5.ZBL")), LOADED_FILE, "MACRO5.ZBL untouched")
        self.assertEqual(self.files_in(cwd), ["MACRO2.ZBL", "MACRO3.ZBL", "MACRO5.ZBL"],
                         "files in the directory: no temporary file left")

        self.press("Left", until=lambda g: self.bar_on(g, LEFT, 14) and g.text(34, 5, 9) == "         ",
                   what="the category menu on SAVE")
        self.leave_through_exit(14)

    def test_missing_macro_file_dialog_then_tilde_in_the_slot_picker(self):
        cwd = self.make_directory("empty")
        self.start(cwd=cwd)
        self.open_save_menu()
        self.open_macro_picker(8, 2)
        self.press("Up", until=self.bar_and_text(RIGHT, 18, "MACRO #8"), what="Up from NONE wraps to MACRO #8")
        self.confirm_macro(8, self.load_macro_lines(8), "LOAD MACRO #8 confirmation")
        output = self.record_output()
        grid = self.press("Enter", until=lambda g: g.contains("NO MACRO FILE DETECTED ON DISK") and
                          g.text(45, 21, 15) == "\"Esc\" - To Exit", what="the missing-file dialog")
        self.expect_dialog(grid, NOTICE_BODY, PC_GREY, PC_BLACK, "missing-file dialog")
        lines = [(37, 5, "NO MACRO FILE DETECTED ON DISK", PC_RED),
                 (35, 7, "The selected macro was not detected", PC_BLACK),
                 (35, 8, "on your diskette or directory.", PC_BLACK),
                 (35, 10, "Macro files should never be deleted", PC_WHITE),
                 (35, 11, "from your disk or directory.", PC_WHITE),
                 (35, 13, "Please return to the MACRO MENU and", PC_BLACK),
                 (35, 14, "re-program the deleted macro.", PC_BLACK),
                 (45, 21, "\"Esc\" - To Exit", PC_WHITE)]
        for column, row, text, colour in lines:
            self.expect_text(grid, column, row, text, colour, PC_GREY, "missing-file dialog")
        self.expect_main_menu(grid, 14, "missing-file dialog")
        self.wait_for_bells(output, 1, "the missing-file dialog")

        # Only Esc closes it: Enter and an arrow first would otherwise leave it, or act on the save menu.
        self.tmux.send("Enter", "Down")
        grid = self.press("Escape", until=self.save_menu_back(8), what="the save menu after Esc")
        self.expect_save_menu_back(grid, 8, "after the missing-file dialog")
        self.assertEqual(self.read_file(output).count(b"\x07"), 1, "one bell in all")

        # The slot just chosen is remembered; "~" in the picker ends the run with nothing touched.
        self.press("Enter", until=self.bar_and_text(RIGHT, 18, "MACRO #8"), what="the slots opening on MACRO #8")
        self.tmux.send("~")
        result = self.result()
        self.assertEqual(result["returncode"], 0, "exit status after ~")
        self.assertTrue(result["modes_same"], "terminal modes as before the program")
        self.assert_given_back()
        self.assertEqual(self.files_in(cwd), [], "files in the directory")

    # --- the printer not reachable ---

    def test_unreachable_printer_error_dialog_and_a_retry_that_reaches_it(self):
        for look in (LOOKS[0], LOOKS[3]):
            with self.subTest(look=repr(look)):
                port = refused_port()
                self.start(look.term, look.lang, args=["--port", "socket://127.0.0.1:%d" % port])
                self.open_save_menu()
                first = self.open_preview()
                self.expect_preview(first, DEFAULT_PREVIEW, "preview")

                output = self.record_output()
                grid = self.press("Enter", until=lambda g: g.contains("PROGRAMMING ERROR") and
                                  g.text(45, 19, 15) == "\"Esc\" - To Exit", what="the programming-error dialog")
                self.expect_dialog(grid, ERROR_BODY, PC_RED, PC_WHITE, "programming-error dialog")
                reason = ("127.0.0.1:%d: Connection" % port, "refused")
                for column, row, text in [(39, 6, "*** PROGRAMMING ERROR  ***"), (40, 11, "COULD NOT PROGRAM EEPROM"),
                                          (43, 14, "CHECK THE PRINTER!"), (45, 19, "\"Esc\" - To Exit"),
                                          (38, 16, reason[0].ljust(29)), (38, 17, reason[1].ljust(29))]:
                    self.expect_text(grid, column, row, text, PC_WHITE, PC_RED, "programming-error dialog")
                self.expect_main_menu(grid, 14, "programming-error dialog")
                self.wait_for_bells(output, 1, "the programming-error dialog")

                # Enter is no retry here; Esc gives the preview back exactly as it was.
                self.tmux.send("Enter")
                grid = self.press("Escape", until=lambda g: not g.contains("PROGRAMMING ERROR") and
                                  g.contains("EDS PREVIEW"), what="the preview after Esc")
                self.assertIsNone(grid.same_as(first), "the preview drawn afresh over the error dialog")
                self.assertEqual(self.read_file(output).count(b"\x07"), 1, "one bell: Enter did not try again")

                # The print server is up now: Enter in the preview tries again and reaches it.
                server = PrintServer(port)
                try:
                    grid = self.press("Enter", until=self.save_menu_back(4), what="the save menu after the retry")
                    received = server.wait_for_connections(1)
                finally:
                    server.close()
                self.expect_save_menu_back(grid, 4, "after the retry")
                self.assertEqual([data.hex(" ") for data in received], [COMMAND_STREAM_TEMPLATE.hex(" ")],
                                 "bytes the print server received")
                self.press("Left", until=lambda g: self.bar_on(g, LEFT, 14) and g.text(34, 5, 9) == "         ",
                           what="the category menu on SAVE")
                self.leave_through_exit(14)

    # --- "~" ---

    def test_tilde_in_a_value_picker_ends_the_run_at_once_with_nothing_sent(self):
        cwd = self.make_directory("cwd")
        out = os.path.join(self.workdir, "printer.out")
        self.start(args=["--port", "file:" + out], cwd=cwd)
        grid = self.open_emulation_picker()
        self.expect_panel(grid, RIGHT, None, [(2, "STANDARD/EPSON"), (4, "IBM")], 2, "emulation values")
        self.press("Down", until=self.bar_and_text(RIGHT, 4, "IBM"), what="the bar on IBM")
        self.tmux.send("~")
        result = self.result()
        self.assertEqual(result["returncode"], 0, "exit status after ~")
        self.assertTrue(result["modes_same"], "terminal modes as before the program")
        self.assert_given_back()
        self.assertFalse(os.path.exists(out), "nothing sent to the printer")
        self.assertEqual(self.files_in(cwd), [], "no file written")


if __name__ == "__main__":
    sys.exit(support.run_suites(__doc__))
