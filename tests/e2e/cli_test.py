#!/usr/bin/env python3
"""End-to-end tests of the built eds-setup's commands (show, program, make) and of its installation:
the program run as a process on real files, a loopback print server and a refused port; then
`cmake --install` and the Debian package built by CPack.

Usage: cli_test.py BINARY [unittest arguments, e.g. Commands or Package.test_deb_contents]
Package needs cmake, cpack and dpkg-deb (and man for the manual page); it exits 77 (skipped) without
them. The build directory is the one BINARY is in.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

import e2e_support as support
from e2e_support import GUARD_SECONDS

TEMPLATE = bytes.fromhex("1B1A09 1B4D570101 00 1B4D570100 00 1B4D570103 00 1B4D570102 00 1B4D570105 00 1B40")
VALUE_OFFSETS = (8, 14, 20, 26, 32)


def stream_with(eds1=0, eds0=0, eds3=0, eds2=0, eds5=0):
    stream = bytearray(TEMPLATE)
    for offset, value in zip(VALUE_OFFSETS, (eds1, eds0, eds3, eds2, eds5)):
        stream[offset] = value
    return bytes(stream)


def run(*args, cwd=None, stdout=subprocess.PIPE, binary=None):
    return subprocess.run([binary or support.BINARY, *args], cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=GUARD_SECONDS, text=True)


class LoopbackServer:
    """A print server on 127.0.0.1 that keeps what its first connection sends until EOF."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(GUARD_SECONDS)
        self.port = self.listener.getsockname()[1]
        self.received = b""
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        try:
            connection, _ = self.listener.accept()
        except OSError:
            return
        with connection:
            connection.settimeout(GUARD_SECONDS)
            while True:
                try:
                    data = connection.recv(256)
                except OSError:
                    break
                if not data:
                    break
                self.received += data

    def close(self):
        self.thread.join(GUARD_SECONDS)
        self.listener.close()


def free_port():
    """A port that was just free and has no listener: connecting to it is refused."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Commands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eds-cli-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def make(self, *settings, name="MACRO1.ZBL"):
        result = run("make", *settings, "-o", name, cwd=self.dir)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""), settings)

    def test_make_writes_the_stream_of_its_settings(self):
        cases = [((), stream_with()),
                 (("ram-usage=download",), stream_with(eds1=0x40)),
                 (("emulation=IBM", "character-set=italics", "code-page=865", "font=courier"),
                  stream_with(eds1=0x80, eds2=0xD0, eds5=0x40)),
                 (("print-mode=10 cpi lq", "page-length=8", "font=orator"), stream_with(eds3=0xE0, eds5=0xE0)),
                 (("multi-part=enabled", "paper-out=disabled", "tear-off=enabled", "print-area=type b"),
                  stream_with(eds0=0xE8))]
        for settings, want in cases:
            with self.subTest(settings=settings):
                self.make(*settings)
                self.assertEqual(self.read("MACRO1.ZBL").hex(" "), want.hex(" "))
                self.assertEqual(os.listdir(self.dir), ["MACRO1.ZBL"], "no temporary file is left")

    def test_show_text_and_json_give_the_same_lines(self):
        self.make("emulation=ibm", "ram-usage=download", "font=orator-2", name="MACRO1.ZBL")
        self.make("character-set=italics", "intl-set=denmark", name="MACRO2.ZBL")
        text = run("show", "MACRO1.ZBL", "MACRO2.ZBL", cwd=self.dir)
        self.assertEqual((text.returncode, text.stderr), (0, ""))
        blocks = [block.splitlines() for block in text.stdout.split("\n\n")]
        self.assertEqual([block[0] for block in blocks], ["MACRO1.ZBL:", "MACRO2.ZBL:"])
        self.assertEqual(blocks[0][1:3], ["EMULATION -------- : IBM", "RAM USAGE -------- : DOWNLOAD"])
        self.assertEqual(blocks[0][15], "LETTER QUALITY FONT: ORATOR 2")
        self.assertEqual(blocks[0][16], "EDS BYTES 1,0,3,2,5: C0 00 00 00 10")
        self.assertEqual(blocks[1][12:15], ["CHARACTER TABLE -- : ITALICS", "IBM CODE PAGE ---- : N/A",
                                            "INTL. CHARACTER SET: DENMARK-I"])
        self.assertEqual(blocks[1][16], "EDS BYTES 1,0,3,2,5: 00 00 00 90 00")

        shown = run("show", "--json", "MACRO1.ZBL", "MACRO2.ZBL", cwd=self.dir)
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        objects = [json.loads(line) for line in shown.stdout.splitlines()]
        self.assertEqual(len(objects), 2)
        for block, obj in zip(blocks, objects):
            self.assertEqual(obj["file"] + ":", block[0])
            self.assertEqual(len(obj["preview"]), 15)
            self.assertEqual([line["label"] + line["value"] for line in obj["preview"]], block[1:16])
            self.assertTrue(all(len(line["label"]) == 21 for line in obj["preview"]))
            self.assertEqual(list(obj["eds"]), ["eds1", "eds0", "eds3", "eds2", "eds5"])
            self.assertEqual("EDS BYTES 1,0,3,2,5: " + " ".join(obj["eds"].values()), block[16])

    def test_show_json_file_names_survive_any_bytes(self):
        name = "q\"uote\\back\nline\x01\u00e9.zbl"
        self.write(name, TEMPLATE)
        shown = run("show", "--json", name, cwd=self.dir)
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        lines = shown.stdout.splitlines()
        self.assertEqual(len(lines), 1, shown.stdout)
        self.assertEqual(json.loads(lines[0])["file"], name)

    def test_show_names_each_unreadable_file_and_shows_the_rest(self):
        self.write("good.zbl", TEMPLATE)
        self.write("short.zbl", TEMPLATE[:34])
        os.mkdir(self.path("dir"))
        result = run("show", "short.zbl", "good.zbl", "missing.zbl", "dir", cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(), ["eds-setup: short.zbl: too short: 34 of 35 bytes",
                                                      "eds-setup: missing.zbl: No such file or directory",
                                                      "eds-setup: dir: Is a directory"])
        self.assertEqual(result.stdout.splitlines()[0], "good.zbl:")
        self.assertEqual(len(result.stdout.splitlines()), 17)

    def test_program_sends_the_file_to_a_loopback_print_server(self):
        # Fixed bytes unlike the template: only the five values reach the printer.
        stored = bytearray(range(0x30, 0x30 + 35))
        self.write("MACRO4.ZBL", bytes(stored))
        server = LoopbackServer()
        try:
            result = run("program", "MACRO4.ZBL", "--port", "socket://127.0.0.1:%d" % server.port, cwd=self.dir)
        finally:
            server.close()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        want = stream_with(*(stored[offset] for offset in VALUE_OFFSETS))
        self.assertEqual(server.received.hex(" "), want.hex(" "))

    def test_program_to_a_file_target(self):
        self.make("emulation=ibm", name="MACRO1.ZBL")
        result = run("program", "--port=file:" + self.path("printer.out"), "MACRO1.ZBL", cwd=self.dir)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))
        self.assertEqual(self.read("printer.out").hex(" "), stream_with(eds1=0x80).hex(" "))

    def test_program_to_a_refused_connection(self):
        self.write("MACRO1.ZBL", TEMPLATE)
        port = free_port()
        result = run("program", "MACRO1.ZBL", "--port", "socket://127.0.0.1:%d" % port, cwd=self.dir)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertEqual(result.stderr,
                         "eds-setup: printer not ready, nothing sent: 127.0.0.1:%d: Connection refused\n" % port)

    def test_bad_input_gets_one_line_and_its_status_and_writes_nothing(self):
        self.write("MACRO1.ZBL", TEMPLATE)
        self.write("short.zbl", TEMPLATE[:10])
        out = "OUT.ZBL"
        cases = [
            (["show"], 2, "eds-setup: show: needs at least one FILE"),
            (["show", "--jsn", "MACRO1.ZBL"], 2, "eds-setup: show: unknown option '--jsn'"),
            (["show", "missing.zbl"], 1, "eds-setup: missing.zbl: No such file or directory"),
            (["show", "short.zbl"], 1, "eds-setup: short.zbl: too short: 10 of 35 bytes"),
            (["program"], 2, "eds-setup: program: needs a FILE"),
            (["program", "MACRO1.ZBL", "MACRO1.ZBL"], 2, "eds-setup: program: unexpected argument 'MACRO1.ZBL'"),
            (["program", "MACRO1.ZBL", "--port"], 2, "eds-setup: program: option '--port' needs a TARGET"),
            (["program", "MACRO1.ZBL", "-p", "x"], 2, "eds-setup: program: unknown option '-p'"),
            (["program", "missing.zbl", "--port", "file:" + out], 1,
             "eds-setup: missing.zbl: No such file or directory"),
            (["program", "short.zbl", "--port", "file:" + out], 1, "eds-setup: short.zbl: too short: 10 of 35 bytes"),
            (["make", "emulation=ibm"], 2, "eds-setup: make: needs -o FILE"),
            (["make", "-o"], 2, "eds-setup: make: option '-o' needs a FILE"),
            (["make", "--frobnicate", "-o", out], 2, "eds-setup: make: unknown option '--frobnicate'"),
            (["make", "colour=red", "-o", out], 2,
             "eds-setup: make: unknown setting 'colour'; settings: emulation, ram-usage, graphics-dir, "
             "character-set, optional-asf, paper-out, print-area, auto-lf, multi-part, tear-off, code-page, "
             "intl-set, page-length, print-mode, font"),
            (["make", "emulation=nec", "-o", out], 2,
             "eds-setup: make: emulation: 'nec' matches no value; values: 1 \"STANDARD/EPSON\" (default), "
             "2 \"IBM\""),
            (["make", "ram-usage=", "-o", out], 2,
             "eds-setup: make: ram-usage: '' matches no value; values: 1 \"BUFFER\" (default), 2 \"DOWNLOAD\""),
            (["make", "print-area=type", "-o", out], 2,
             "eds-setup: make: print-area: 'type' matches more than one value (1 \"TYPE A\", 2 \"TYPE B\"); "
             "values: 1 \"TYPE A\" (default), 2 \"TYPE B\""),
            (["make", "emulation=ibm", "emulation=ibm", "-o", out], 2,
             "eds-setup: make: setting 'emulation' given twice"),
            (["make", "--list", "-o", out], 2, "eds-setup: make: --list takes no settings and no -o"),
            (["make", "-o", "nodir/" + out], 1,
             "eds-setup: nodir/OUT.ZBL: not written: No such file or directory"),
        ]
        before = sorted(os.listdir(self.dir))
        for args, status, line in cases:
            with self.subTest(args=args):
                result = run(*args, cwd=self.dir)
                self.assertEqual(result.returncode, status)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr, line + "\n")
                self.assertEqual(sorted(os.listdir(self.dir)), before, "a file was written")

    def test_output_that_cannot_be_written_fails(self):
        self.write("MACRO1.ZBL", TEMPLATE)
        for args in (["show", "MACRO1.ZBL"], ["show", "--json", "MACRO1.ZBL"], ["make", "--list"]):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                result = run(*args, cwd=self.dir, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, "eds-setup: standard output could not be written\n")

    def test_list_and_help(self):
        listed = run("make", "--list")
        self.assertEqual((listed.returncode, listed.stderr), (0, ""))
        names = [line.split(":")[0] for line in listed.stdout.splitlines()]
        self.assertEqual(names, ["emulation", "ram-usage", "graphics-dir", "character-set", "optional-asf",
                                 "paper-out", "print-area", "auto-lf", "multi-part", "tear-off", "code-page",
                                 "intl-set", "page-length", "print-mode", "font"])
        helped = run("--help")
        self.assertEqual(helped.returncode, 0)
        for line in ("       eds-setup show FILE... [--json]", "       eds-setup program FILE [--port TARGET]"):
            self.assertIn(line + "\n", helped.stdout)
        self.assertIn("man eds-setup", helped.stdout)
        for command in ("show", "program", "make"):
            with self.subTest(command=command):
                result = run(command, "--help")
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith("Usage: eds-setup " + command), result.stdout)
                self.assertIn("man eds-setup", result.stdout)


PACKAGE_TOOLS = ("cmake", "cpack", "dpkg-deb")


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = os.path.dirname(os.path.abspath(support.BINARY))
        cls.work = tempfile.mkdtemp(prefix="eds-package-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def tool(self, *args, cwd=None):
        result = subprocess.run(list(args), cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=120, text=True)
        self.assertEqual(result.returncode, 0, "%s:\n%s%s" % (" ".join(args), result.stdout, result.stderr))
        return result.stdout

    def test_cmake_install_puts_the_program_and_the_manual_page_in_place(self):
        prefix = os.path.join(self.work, "prefix")
        self.tool("cmake", "--install", self.build, "--prefix", prefix)
        program = os.path.join(prefix, "bin", "eds-setup")
        self.assertTrue(os.access(program, os.X_OK), program)
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man1", "eds-setup.1")))
        self.assertEqual(run("--version", binary=program).stdout, "eds-setup 1.6\n")

    def test_deb_holds_a_working_program_and_its_manual_page(self):
        out = os.path.join(self.work, "deb")
        self.tool("cpack", "-G", "DEB", "--config", os.path.join(self.build, "CPackConfig.cmake"), "-B", out)
        debs = [name for name in os.listdir(out) if name.endswith(".deb")]
        self.assertEqual(len(debs), 1, os.listdir(out))
        deb = os.path.join(out, debs[0])

        listing = [line.split()[-1] for line in self.tool("dpkg-deb", "-c", deb).splitlines()]
        self.assertIn("./usr/bin/eds-setup", listing)
        self.assertIn("./usr/share/man/man1/eds-setup.1", listing)
        depends = self.tool("dpkg-deb", "-f", deb, "Depends")
        for library in ("libncursesw6", "libtinfo6"):
            self.assertIn(library, depends)

        root = os.path.join(self.work, "root")
        self.tool("dpkg-deb", "-x", deb, root)
        program = os.path.join(root, "usr", "bin", "eds-setup")
        self.assertEqual(run("--version", binary=program).stdout, "eds-setup 1.6\n")
        made = run("make", "ram-usage=download", "-o", "MACRO1.ZBL", cwd=self.work, binary=program)
        self.assertEqual(made.returncode, 0, made.stderr)
        shown = run("show", "MACRO1.ZBL", cwd=self.work, binary=program)
        self.assertIn("RAM USAGE -------- : DOWNLOAD\n", shown.stdout)

        if shutil.which("man") is None:
            self.skipTest("man is not installed")
        page = subprocess.run(["man", "--warnings", "-l", os.path.join(root, "usr", "share", "man", "man1",
                                                                       "eds-setup.1")],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60, text=True, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual((page.returncode, page.stderr), (0, ""))
        for section in ("NAME", "SYNOPSIS", "KEYS", "PRINTER TARGETS", "MACRO FILES", "COMMANDS", "EXIT STATUS"):
            self.assertIn("\n" + section + "\n", page.stdout)


if __name__ == "__main__":
    selected = sys.argv[2:]
    wants_package = not selected or any(name.startswith("Package") for name in selected)
    missing = [tool for tool in PACKAGE_TOOLS if shutil.which(tool) is None]
    if wants_package and missing:
        if selected:
            print("not installed: %s; the package tests need them" % ", ".join(missing), file=sys.stderr)
            sys.exit(77)
        sys.argv.append("Commands")
    sys.exit(support.run_suites(__doc__, needs_tmux=lambda names: False))
