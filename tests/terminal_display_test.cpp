// How the terminal shows the screen: code page 437 glyphs, colours, placement and the size notice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/terminal.hpp"

namespace {

// Checks, from tables of cases, the functions that turn the 80x25 PC screen into terminal output.
// The glyph tests compare each code page 437 code with its Unicode character and with the fallback
// used when the terminal has no Unicode. The colour tests turn a PC attribute byte into a curses
// style at three colour depths. The layout tests cover where the screen is placed on a larger
// terminal and the text shown on one that is too small. The tests share only constant tables and
// the two small glyph builders, so they can run in any order.
struct GlyphCase {
    uint8_t code;
    char32_t unicode;
    NarrowGlyph narrow;
};

// Builds an expected glyph from the terminal's line-drawing set, where the letter selects a shape
// and is not shown itself. That set has no double lines, so 0xDA and 0xC9 both expect 'l'.
constexpr NarrowGlyph line(char letter) {
    return NarrowGlyph{true, letter};
}
// Builds an expected glyph that is shown as the plain character itself.
constexpr NarrowGlyph ascii(char ch) {
    return NarrowGlyph{false, ch};
}

// Every glyph the program draws, and a few from each part of the code page.
constexpr GlyphCase GLYPHS[] = {
    {0xDA, U'\u250C', line('l')},                                  // ┌
    {0xBF, U'\u2510', line('k')},                                  // ┐
    {0xC0, U'\u2514', line('m')},                                  // └
    {0xD9, U'\u2518', line('j')},                                  // ┘
    {0xC4, U'\u2500', line('q')},                                  // ─
    {0xB3, U'\u2502', line('x')},                                  // │
    {0xCD, U'\u2550', line('q')},                                  // ═
    {0xBA, U'\u2551', line('x')},                                  // ║
    {0xC9, U'\u2554', line('l')},                                  // ╔
    {0xC5, U'\u253C', line('n')},                                  // ┼
    {0x18, U'\u2191', line('-')},                                  // ↑
    {0x19, U'\u2193', line('.')},                                  // ↓
    {0x1A, U'\u2192', line('+')},                                  // →
    {0x1B, U'\u2190', line(',')},                                  // ←
    {0xDB, U'\u2588', line('0')},                                  // █
    {0xB1, U'\u2592', line('a')},                                  // ▒
    {0x00, U' ', ascii(' ')},      {0x01, U'\u263A', ascii('o')},  // ☺
    {0x10, U'\u25BA', ascii('>')},                                 // ►
    {0x20, U' ', ascii(' ')},      {'A', U'A', ascii('A')},
    {'~', U'~', ascii('~')},       {0x7F, U'\u2302', ascii('^')},  // ⌂
    {0x80, U'\u00C7', ascii('C')},                                 // Ç
    {0x82, U'\u00E9', ascii('e')},                                 // é
    {0x9E, U'\u20A7', ascii('P')},                                 // ₧
    {0xA8, U'\u00BF', ascii('?')},                                 // ¿
    {0xDF, U'\u2580', ascii('#')},                                 // ▀
    {0xE1, U'\u00DF', ascii('B')},                                 // ß
    {0xE3, U'\u03C0', line('{')},                                  // π
    {0xF8, U'\u00B0', line('f')},                                  // °
    {0xFD, U'\u00B2', ascii('2')},                                 // ²
    {0xFF, U'\u00A0', ascii(' ')},                                 // no-break space
};

// The casts in the messages matter: a uint8_t would print as a character, and char32_t has no
// usable stream output.
TEST(TerminalGlyphs, Cp437CodesBecomeTheirCharacters) {
    for (const GlyphCase& c : GLYPHS) {
        EXPECT_EQ(cp437_to_unicode(c.code), c.unicode) << "code " << int{c.code} << " gives U+" << std::hex
                                                       << static_cast<unsigned>(cp437_to_unicode(c.code));
        EXPECT_EQ(narrow_glyph_for(c.code), c.narrow)
            << "code " << int{c.code} << " without Unicode gives "
            << (narrow_glyph_for(c.code).line_drawing ? "line drawing " : "ASCII ")
            << narrow_glyph_for(c.code).ch;
    }
}

// The loop starts at 1 because code 0 shows as a blank, the same character as code 32. Including
// it would fail the uniqueness check, and a blank can only come back as one of the two codes.
TEST(TerminalGlyphs, EveryCodeButZeroHasItsOwnCharacterAndComesBack) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        const char32_t ch = cp437_to_unicode(static_cast<uint8_t>(code));
        // insert gives false in its second member when an earlier code already produced this
        // character.
        EXPECT_TRUE(seen.insert(ch).second)
            << "code " << code << " shares U+" << std::hex << static_cast<unsigned>(ch);
        EXPECT_EQ(unicode_to_cp437(ch), std::optional<uint8_t>(static_cast<uint8_t>(code)))
            << "code " << code;
    }
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt) << "the euro sign is not in code page 437";
}

// The range from blank to tilde also holds for line-drawing glyphs, since their selecting letters
// are ASCII too.
TEST(TerminalGlyphs, WithoutUnicodeEveryCodeShowsAsOneAsciiCharacter) {
    for (int code = 0; code < 256; ++code) {
        const NarrowGlyph glyph = narrow_glyph_for(static_cast<uint8_t>(code));
        EXPECT_GE(glyph.ch, ' ') << "code " << code;
        EXPECT_LE(glyph.ch, '~') << "code " << code;
        // Code 127 is left out because it stands for the house glyph, which falls back to '^'.
        if (code >= 32 && code < 127) {
            EXPECT_EQ(glyph, ascii(static_cast<char>(code))) << "code " << code;
        }
    }
}

// One attribute at one colour depth, with the style expected as foreground, background, bold,
// reverse, blink. The low four bits of the attribute are the foreground, the next three the
// background and the top bit is blink. PC and curses swap red and blue: 0x1F has background 1,
// which becomes curses 4. Its foreground 15 stays 15 with sixteen colours, but with eight it
// becomes 7 plus bold. Without colour, a light grey background becomes reverse, as 0x70 shows.
struct StyleCase {
    const char* name;
    uint8_t attr;
    ColourDepth depth;
    CellStyle expected;
};

// curses numbers: 0 black, 1 red, 4 blue, 7 white (PC light grey), 15 bright white.
constexpr StyleCase STYLES[] = {
    {"title, 16 colours", 0x1F, ColourDepth::SIXTEEN, {15, 4, false, false, false}},
    {"title, 8 colours", 0x1F, ColourDepth::EIGHT, {7, 4, true, false, false}},
    {"title, no colour", 0x1F, ColourDepth::NONE, {7, 0, true, false, false}},
    {"panel text, 16 colours", 0x70, ColourDepth::SIXTEEN, {0, 7, false, false, false}},
    {"panel text, no colour", 0x70, ColourDepth::NONE, {7, 0, false, true, false}},
    {"panel title, 16 colours", 0x74, ColourDepth::SIXTEEN, {1, 7, false, false, false}},
    {"panel title, 8 colours", 0x74, ColourDepth::EIGHT, {1, 7, false, false, false}},
    {"highlight bar, 16 colours", 0x0F, ColourDepth::SIXTEEN, {15, 0, false, false, false}},
    {"highlight bar, 8 colours", 0x0F, ColourDepth::EIGHT, {7, 0, true, false, false}},
    {"highlight bar, no colour", 0x0F, ColourDepth::NONE, {7, 0, true, false, false}},
    {"white on red dialog, 16 colours", 0x4F, ColourDepth::SIXTEEN, {15, 1, false, false, false}},
    {"dialog keys on light grey, no colour", 0x7F, ColourDepth::NONE, {7, 0, true, true, false}},
    {"blank blue screen, 8 colours", 0x17, ColourDepth::EIGHT, {7, 4, false, false, false}},
    {"blinking", 0x9F, ColourDepth::SIXTEEN, {15, 4, false, false, true}},
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run lists every failing row by name.
TEST(TerminalColours, PcAttributesBecomeCursesStyles) {
    for (const StyleCase& c : STYLES) {
        const CellStyle got = style_for(c.attr, c.depth);
        EXPECT_EQ(got, c.expected) << c.name << ": fg " << got.fg << " bg " << got.bg << " bold " << got.bold
                                   << " reverse " << got.reverse << " blink " << got.blink;
    }
}

// Both styles have foreground 7 on background 0 here, so the colour numbers cannot tell the
// selected item from the others; the reverse flag has to differ.
TEST(TerminalColours, WithoutColourTheBarStandsOutFromItsPanel) {
    const CellStyle panel_item = style_for(0x70, ColourDepth::NONE);
    const CellStyle bar = style_for(0x0F, ColourDepth::NONE);
    EXPECT_NE(panel_item.reverse, bar.reverse);
}

// A terminal size and the top left corner expected for the screen, or nullopt when the screen does
// not fit.
struct OriginCase {
    int columns, rows;
    std::optional<ScreenOrigin> expected;
};

// The spare space is halved and rounded down: 100x30 leaves 20 columns and 5 rows, giving (10, 2),
// while 81x26 leaves one of each and stays at (0, 0). A single missing column or row is enough for
// nullopt.
constexpr OriginCase ORIGINS[] = {
    {80, 25, ScreenOrigin{0, 0}},    {81, 26, ScreenOrigin{0, 0}}, {100, 30, ScreenOrigin{10, 2}},
    {200, 60, ScreenOrigin{60, 17}}, {79, 25, std::nullopt},       {80, 24, std::nullopt},
    {60, 20, std::nullopt},
};

TEST(TerminalLayout, ScreenIsCentredWhereItFits) {
    for (const OriginCase& c : ORIGINS) {
        const std::optional<ScreenOrigin> got = screen_origin(c.columns, c.rows);
        // ASSERT ends the test if only one side has a value, so the check on got below also covers
        // the dereference of expected.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.columns << "x" << c.rows;
        if (got) {
            EXPECT_EQ(*got, *c.expected)
                << c.columns << "x" << c.rows << " gives (" << got->x << ", " << got->y << ")";
        }
    }
}

struct NoticeCase {
    int columns, rows;
};

// The notice for 60x20 is 64 characters long and must break, while at 79x25 it fits on one line.
// Widths 7 and 1 are shorter than words such as "terminal", so words themselves have to be split.
constexpr NoticeCase NOTICES[] = {{60, 20}, {79, 25}, {20, 10}, {7, 3}, {1, 1}};

// Only the width limits the notice. At 1x1 it takes one line per character, far more than the
// terminal has rows.
TEST(TerminalLayout, SizeNoticeNamesBothSizesAndFitsTheWidth) {
    for (const NoticeCase& c : NOTICES) {
        const std::vector<std::string> lines = size_notice(c.columns, c.rows);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(c.columns))
                << c.columns << "x" << c.rows << ": " << line;
            // An empty line would add nothing to the joined text, so the comparison below could
            // not notice it.
            EXPECT_FALSE(line.empty()) << c.columns << "x" << c.rows;
            joined += line;
        }
        // Read without the breaks, the words are all there.
        std::string words;
        // Blanks are removed from both sides because one may be lost at a line break. What remains
        // must match in order, so a dropped or repeated character still fails.
        for (char ch : std::string("eds-setup needs a terminal of at least 80x25; this one is " +
                                   std::to_string(c.columns) + "x" + std::to_string(c.rows) + ".")) {
            if (ch != ' ') words += ch;
        }
        std::string joined_words;
        for (char ch : joined) {
            if (ch != ' ') joined_words += ch;
        }
        EXPECT_EQ(joined_words, words) << c.columns << "x" << c.rows;
    }
}

// The width is ample for the 65 characters; 10 rows are what make this terminal too small.
TEST(TerminalLayout, SizeNoticeOnAWideTerminalIsOneLine) {
    const std::vector<std::string> lines = size_notice(120, 10);
    // Stops the test before lines[0] is read if there is no line at all.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], "eds-setup needs a terminal of at least 80x25; this one is 120x10.");
}

}  // namespace
