// The terminal's keys as PC key codes, and the skipping of escape sequences no description names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ui/terminal.hpp"

namespace {

// Checks how terminal input becomes the key codes a PC program reads. Named keys and typed
// characters each go through their own conversion function, and the resulting PcKey is compared
// with a table entry. A PcKey carries one code for an ordinary key, or 0 and a scan code for an
// extended one. The last tests feed characters to EscapeSequenceFilter to see where an unknown
// sequence ends. describe prints a key's codes for the failure messages.
std::string describe(const PcKey& key) {
    std::string text = "{";
    // Only the first count codes are part of the key; with a count of zero the text is "{}".
    for (int i = 0; i < key.count; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(key.codes[static_cast<std::size_t>(i)]);
    }
    return text + "}";
}

// The result expected for a character that must not reach the program as a key.
constexpr PcKey none() {
    return PcKey{};
}
// The second code is filler, since the count is 1.
constexpr PcKey code(uint8_t c) {
    return PcKey{1, {c, 0}};
}
// The leading 0 tells an extended key from a character: Up is 0, 72, while 72 alone would be the
// letter H.
constexpr PcKey scan(uint8_t s) {
    return PcKey{2, {0, s}};
}

struct NamedKeyCase {
    const char* name;
    TerminalKey key;
    PcKey expected;
};

// F1 to F10 run from 59 to 68, but F11 and F12 jump to 133 and 134. Keypad Enter and Backspace
// give plain character codes, so they match the same keys arriving as characters.
constexpr NamedKeyCase NAMED_KEYS[] = {
    {"Up", TerminalKey::UP, scan(72)},
    {"Down", TerminalKey::DOWN, scan(80)},
    {"Left", TerminalKey::LEFT, scan(75)},
    {"Right", TerminalKey::RIGHT, scan(77)},
    {"Home", TerminalKey::HOME, scan(71)},
    {"End", TerminalKey::END, scan(79)},
    {"PgUp", TerminalKey::PAGE_UP, scan(73)},
    {"PgDn", TerminalKey::PAGE_DOWN, scan(81)},
    {"Insert", TerminalKey::INSERT, scan(82)},
    {"Delete", TerminalKey::DELETE, scan(83)},
    {"F1", TerminalKey::F1, scan(59)},
    {"F2", TerminalKey::F2, scan(60)},
    {"F3", TerminalKey::F3, scan(61)},
    {"F4", TerminalKey::F4, scan(62)},
    {"F5", TerminalKey::F5, scan(63)},
    {"F6", TerminalKey::F6, scan(64)},
    {"F7", TerminalKey::F7, scan(65)},
    {"F8", TerminalKey::F8, scan(66)},
    {"F9", TerminalKey::F9, scan(67)},
    {"F10", TerminalKey::F10, scan(68)},
    {"F11", TerminalKey::F11, scan(133)},
    {"F12", TerminalKey::F12, scan(134)},
    {"Shift+Tab", TerminalKey::BACK_TAB, scan(15)},
    {"keypad Enter", TerminalKey::ENTER, code(13)},
    {"Backspace key", TerminalKey::BACKSPACE, code(8)},
};
// When the number of named keys changes, the build fails until the table has as many rows.
static_assert(std::size(NAMED_KEYS) == TERMINAL_KEY_COUNT, "every named key has a case");

TEST(TerminalNamedKeys, GiveTheirPcCodes) {
    for (const NamedKeyCase& c : NAMED_KEYS) {
        EXPECT_EQ(pc_key_for(c.key), c.expected)
            << c.name << " gives " << describe(pc_key_for(c.key)) << ", expected " << describe(c.expected);
    }
}

struct CharacterCase {
    const char* name;
    char32_t ch;
    PcKey expected;
};

// CR and LF both give 13, and DEL and Ctrl+H both give 8, as terminals differ in what they send.
// Ctrl+@ becomes 0, 3 because a lone 0 would read as the start of an extended key. Other
// characters take their code page 437 code, such as 130 for e acute, and are dropped if they have
// none.
constexpr CharacterCase CHARACTERS[] = {
    {"letter", U'a', code('a')},
    {"capital", U'P', code('P')},
    {"blank", U' ', code(' ')},
    {"tilde", U'~', code('~')},
    {"Enter as CR", 13, code(13)},
    {"Enter as LF (Ctrl+J)", 10, code(13)},
    {"Backspace as DEL", 127, code(8)},
    {"Backspace as Ctrl+H", 8, code(8)},
    {"Tab", 9, code(9)},
    {"Esc", 27, code(27)},
    {"Ctrl+A", 1, code(1)},
    {"Ctrl+Q", 17, code(17)},
    {"Ctrl+S", 19, code(19)},
    {"Ctrl+Z", 26, code(26)},
    {"Ctrl+@ has no character code", 0, scan(3)},
    {"e acute", U'\u00E9', code(130)},
    {"pound sign", U'\u00A3', code(156)},
    {"y diaeresis", U'\u00FF', code(152)},
    {"sharp s", U'\u00DF', code(225)},
    {"no-break space", U'\u00A0', code(255)},
    {"box corner typed", U'\u250C', code(218)},
    // Glyphs of the control codes would arrive as control keys: dropped.
    {"smiley (glyph of 1)", U'\u263A', none()},
    {"house (glyph of 127)", U'\u2302', none()},
    {"up arrow (glyph of 24)", U'\u2191', none()},
    {"euro sign", U'\u20AC', none()},
    {"C1 control", U'\u0085', none()},
    {"CJK ideograph", U'\u4E2D', none()},
};

TEST(TerminalCharacters, GiveTheirPcCodes) {
    for (const CharacterCase& c : CHARACTERS) {
        EXPECT_EQ(pc_key_for_character(c.ch), c.expected)
            << c.name << " (U+" << std::hex << static_cast<unsigned>(c.ch) << std::dec << ") gives "
            << describe(pc_key_for_character(c.ch)) << ", expected " << describe(c.expected);
    }
}

// Stops at 126, because 127 arrives as Backspace and gives 8.
TEST(TerminalCharacters, PrintableAsciiIsItself) {
    for (char32_t ch = 32; ch < 127; ++ch) {
        EXPECT_EQ(pc_key_for_character(ch), code(static_cast<uint8_t>(ch)))
            << "character " << static_cast<char>(ch);
    }
}

struct SequenceCase {
    const char* name;
    char32_t introducer;
    std::string_view rest;  // what follows ESC and the introducer
    std::size_t swallowed;  // how much of `rest` belongs to the sequence
};

// Digits and semicolons are skipped until a letter or tilde ends the sequence: "3;2~x" takes 4
// characters and leaves x as a key of its own. In the Linux console row a second '[' does not end
// the sequence, so the A after it is swallowed too.
constexpr SequenceCase SEQUENCES[] = {
    {"Ctrl+Up", '[', "1;5A", 4},
    {"Shift+Delete, then a key", '[', "3;2~x", 4},
    {"bracketed paste start, then text", '[', "200~ab", 4},
    {"Linux console F1", '[', "[A", 2},
    {"final letter at once", '[', "Zq", 1},
    {"SS3 key", 'O', "Px", 1},
    {"SS3 with a modifier", 'O', "5Qy", 2},
    {"tilde ends the sequence, not the run", '[', "25~~", 3},
};

TEST(TerminalEscapeSequences, UnknownOnesAreSkippedWhole) {
    for (const SequenceCase& c : SEQUENCES) {
        EscapeSequenceFilter filter(c.introducer);
        std::size_t taken = 0;
        // The length check stops the loop if the filter never finishes; the done check below then
        // reports it.
        while (taken < c.rest.size() && !filter.done()) {
            filter.feed(static_cast<unsigned char>(c.rest[taken]));
            ++taken;
        }
        EXPECT_TRUE(filter.done()) << c.name << ": sequence not over after \"" << c.rest << "\"";
        EXPECT_EQ(taken, c.swallowed) << c.name << ": \"" << c.rest << "\"";
    }
}

// feed gives false both for the A that ends the sequence and for the B that comes after it. A
// caller therefore has to ask done before feeding, or it cannot tell a swallowed character from a
// refused one.
TEST(TerminalEscapeSequences, FeedReportsWhetherMoreBelongsToTheSequence) {
    EscapeSequenceFilter filter('[');
    EXPECT_FALSE(filter.done());
    EXPECT_TRUE(filter.feed('1'));
    EXPECT_TRUE(filter.feed(';'));
    EXPECT_FALSE(filter.feed('A'));
    EXPECT_TRUE(filter.done());
    EXPECT_FALSE(filter.feed('B')) << "a finished sequence takes nothing more";
}

}  // namespace
