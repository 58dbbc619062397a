#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into tests/fuzz/corpus/ (run it again after changing
the key encoding of keys_fuzz.cpp)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Key tokens of keys_fuzz.cpp: the first index of each key in KEY_TOKENS, and RAW for a code as it is.
DOWN, UP, LEFT, RIGHT, ENTER, ESC, TILDE, TAB, BACKSPACE, LONE_ZERO = 0, 6, 10, 14, 17, 22, 24, 25, 26, 27
RAW = 0xE0


def raw(code):
    return [RAW, code]


def keys(*parts):
    out = []
    for part in parts:
        if isinstance(part, list):
            out.extend(keys(*part))
        else:
            out.append(part)
    return out


def times(key, count):
    return [key] * count


# Port byte: status index of the first read (bits 0-2) and later reads (3-5); statuses 0x90, 0xD0, ...
# Transmission byte: 0xFF takes everything. Directory byte: which macro files exist, and the write fault.
def key_seed(port, transmission, directory, body):
    return bytes([port, transmission, directory] + body)


SAVE = keys(times(DOWN, 5), ENTER)
EXIT_FROM_SAVE = keys(LEFT, DOWN, ENTER, ENTER)


def macro_branch(menu_downs, slot):
    return keys(times(DOWN, menu_downs), ENTER, times(DOWN, slot), ENTER, ENTER)


KEY_SEEDS = {
    # RAM USAGE to DOWNLOAD, SAVE, PROGRAM EDS, Enter, EXIT.
    "typical_run": key_seed(0x00, 0xFF, 0x00, keys(ENTER, DOWN, ENTER, DOWN, LEFT, LEFT, SAVE, ENTER, ENTER,
                                                   EXIT_FROM_SAVE)),
    # The first status check refuses (0xD0), the retry goes through; the exit dialog is left with Esc once.
    "refused_then_sent": key_seed(0x01, 0xFF, 0x00, keys(SAVE, ENTER, ENTER, raw(ord("x")), ESC, ENTER,
                                                         LEFT, DOWN, ENTER, ESC, ENTER, ENTER)),
    # The stream stops after 12 bytes in two attempts, then goes through.
    "stopped_stream": key_seed(0x00, 47, 0x00, keys(SAVE, ENTER, ENTER, ESC, ENTER, ESC, ENTER,
                                                    EXIT_FROM_SAVE)),
    # Every kind of macro file: whole, short, long, lower-case, a directory, a FIFO, a missing one.
    "macro_files": key_seed(0x00, 0xFF, 0x3F, keys(
        SAVE, macro_branch(1, 1),                            # MACRO #1 written over the whole one
        macro_branch(1, 2), ESC,                             # MACRO #2 is short: the damaged notice
        UP, ENTER, DOWN, ENTER, ENTER,                       # MACRO #2 written over the short one
        DOWN, [keys(ENTER, DOWN, ENTER, ENTER, ESC) for _ in range(5)],  # load #3 to #7
        UP, ENTER, times(DOWN, 3), ENTER, ENTER, ESC,        # MACRO #5 is a directory: not saved
        UP, ENTER, ESC, EXIT_FROM_SAVE)),
    # The disk fills while MACRO #1 is written over the old one.
    "disk_full": key_seed(0x00, 0xFF, 0x41, keys(SAVE, macro_branch(1, 1), ESC, EXIT_FROM_SAVE)),
    # The confirmation left with Esc, then NONE.
    "confirmation_esc": key_seed(0x00, 0xFF, 0x00, keys(SAVE, DOWN, ENTER, times(DOWN, 3), ENTER, ESC,
                                                        times(UP, 3), ENTER, EXIT_FROM_SAVE)),
    # Both font pages; "~" on MORE FONTS opens the second, "~" there ends the run.
    "fonts_and_tilde": key_seed(0x00, 0xFF, 0x00, keys(DOWN, ENTER, UP, ENTER, DOWN, DOWN, LEFT, UP, RIGHT,
                                                       DOWN, TILDE, DOWN, TILDE)),
    # Every group menu and a picker in each; Tab, Backspace and lone codes on the way.
    "every_group": key_seed(0x00, 0xFF, 0x00, keys(
        ENTER, ENTER, DOWN, LEFT, DOWN, DOWN, ENTER, UP, LEFT, LEFT,
        DOWN, DOWN, RIGHT, DOWN, ENTER, times(DOWN, 7), LEFT, DOWN, DOWN, ENTER, UP, UP, LEFT, LEFT,
        DOWN, ENTER, DOWN, ENTER, TAB, BACKSPACE, DOWN, LEFT, LEFT,
        DOWN, ENTER, UP, ENTER, times(DOWN, 3), LEFT, LEFT, DOWN, DOWN, ENTER, ENTER)),
    # Every key code as it is, in the category menu and then in a picker, before "~".
    "every_code": key_seed(0x00, 0xFF, 0x00, keys(
        [b for code in range(256) if code not in (13, 126) for b in raw(code)],
        ENTER, ENTER, [b for code in range(256) if code not in (13, 126) for b in raw(code)], TILDE)),
}


def macro_seed(number, lower_case, content):
    return bytes([(number - 1) | (8 if lower_case else 0)]) + bytes(content)


TEMPLATE = [0x1B, 0x1A, 0x09, 0x1B, 0x4D, 0x57, 0x01, 0x01, 0x00, 0x1B, 0x4D, 0x57, 0x01, 0x00, 0x00,
            0x1B, 0x4D, 0x57, 0x01, 0x03, 0x00, 0x1B, 0x4D, 0x57, 0x01, 0x02, 0x00, 0x1B, 0x4D, 0x57,
            0x01, 0x05, 0x00, 0x1B, 0x40]

MACRO_SEEDS = {
    "template": macro_seed(1, False, TEMPLATE),
    "counting_lower_case": macro_seed(3, True, range(0x30, 0x30 + 35)),
    "every_value_bit": macro_seed(6, False, TEMPLATE[:8] + [0xF8] + TEMPLATE[9:14] + [0xF8] + TEMPLATE[15:20]
                                  + [0xF0] + TEMPLATE[21:26] + [0xF0] + TEMPLATE[27:32] + [0x10] + TEMPLATE[33:]),
    "short": macro_seed(2, False, TEMPLATE[:10]),
    "one_short": macro_seed(4, False, TEMPLATE[:34]),
    "empty": macro_seed(8, False, []),
    "long": macro_seed(5, False, [0xFF] * 100),
}


def write(corpus, seeds):
    directory = os.path.join(HERE, "corpus", corpus)
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    write("keys", KEY_SEEDS)
    write("macro_file", MACRO_SEEDS)
