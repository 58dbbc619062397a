// The EDS preview dialog and its decoders, on images the encoder makes and on any other bytes.
#include "eds/preview.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "support/preview_screen.hpp"

namespace {

// Index i is dialog row i + 3, so the 15 labels fill rows 3 to 17. Each label is padded to 21
// characters: drawn from column 4 it ends at column 24, and the value starts at column 25. A label
// of another length would leave a gap or run into its value.
constexpr const char* LABELS[PREVIEW_LINE_COUNT] = {
    "EMULATION -------- : ", "RAM USAGE -------- : ", "AUTO LF WITH CR -- : ", "AUTO SHEET FEEDER  : ",
    "GRAPHICS DIRECTION : ", "MULTI-PART MODE -- : ", "PAPER-OUT DETECTOR : ", "SHORT TEAR OFF ----: ",
    "PRINTABLE AREA ----: ", "PRINT MODE --------: ", "PAGE LENGTH ------ : ", "CHARACTER TABLE -- : ",
    "IBM CODE PAGE ---- : ", "INTL. CHARACTER SET: ", "LETTER QUALITY FONT: ",
};

// Paired with LABELS by index. A clear bit does not mean "off" on every row: the paper-out
// detector reads ENABLED here, and the eds0 0xE8 case below turns it to DISABLED.
constexpr const char* ALL_ZERO_VALUES[PREVIEW_LINE_COUNT] = {
    "STANDARD/EPSON", "INPUT BUFFER", "DISABLED", "NOT INSTALLED", "BI-DIRECTIONAL",
    "DISABLED",       "ENABLED",      "DISABLED", "TYPE A",        "10 CPI DRAFT",
    "11 INCH",        "GRAPHICS",     "#437",     "N/A",           "TMS-ROMN",
};

// Background in the high four bits, text colour in the low four: 7 is light grey, 0 is black. The
// title's 0x74 and the key line's 0x7F keep the same background and change only the text colour.
constexpr uint8_t BLACK_ON_GREY = 0x70;

// Writes straight into the expected Screen, not through a Console, so the expectation does not
// depend on the drawing code under test. x and y are dialog coordinates counted from 1. Nothing
// wraps or clips, so the text must fit its row.
void put_text(Screen& screen, int x, int y, const char* text, uint8_t attr) {
    for (int i = 0; text[i] != '\0'; ++i) {
        screen.at(PREVIEW_X0 + x + i, PREVIEW_Y0 + y) = Cell{static_cast<uint8_t>(text[i]), attr};
    }
}

void put_cell(Screen& screen, int x, int y, uint8_t code) {
    screen.at(PREVIEW_X0 + x, PREVIEW_Y0 + y) = Cell{code, BLACK_ON_GREY};
}

// Names the first few cells that differ, by screen column and row.
void expect_same_screen(const Screen& got, const Screen& want, const std::string& context) {
    int reported = 0;
    // The limit stands in both loop conditions because ADD_FAILURE does not stop the test: without
    // it, one shifted dialog would report hundreds of cells. The whole screen is then dumped once.
    for (int row = 1; row <= SCREEN_ROWS && reported < 5; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS && reported < 5; ++column) {
            const Cell& g = got.at(column, row);
            const Cell& w = want.at(column, row);
            if (g == w) continue;
            ++reported;
            ADD_FAILURE() << context << ": screen cell (" << column << ", " << row << ") is code "
                          << hex_byte(g.code) << " attr " << hex_byte(g.attr) << ", want code "
                          << hex_byte(w.code) << " attr " << hex_byte(w.attr);
        }
    }
    if (reported > 0) ADD_FAILURE() << context << ": screen\n" << dump(got);
}

TEST(PreviewDialog, AllZeroImageDrawsEveryCellOfTheDialog) {
    Screen want{};
    // The shadow has the size of the dialog but lies one column left and one row down. It is
    // painted first, so the grey box covers the overlap and only column 31 and row 23 stay black.
    for (int row = 5; row <= 23; ++row) {
        for (int column = 31; column <= 71; ++column) want.at(column, row) = Cell{' ', 0x00};
    }
    for (int row = 4; row <= 22; ++row) {
        for (int column = 32; column <= 72; ++column) want.at(column, row) = Cell{' ', BLACK_ON_GREY};
    }
    // The frame stands one column inside the grey area, at x 2 and 40 of 41, but on its very first
    // and last rows, 1 and 19.
    put_cell(want, 2, 1, 0xDA);
    put_cell(want, 40, 1, 0xBF);
    put_cell(want, 2, 19, 0xC0);
    put_cell(want, 40, 19, 0xD9);
    for (int x = 3; x <= 39; ++x) {
        put_cell(want, x, 1, 0xC4);
        put_cell(want, x, 19, 0xC4);
    }
    for (int y = 2; y <= 18; ++y) {
        put_cell(want, 2, y, 0xB3);
        put_cell(want, 40, y, 0xB3);
    }
    // The title and the key line on row 18 are both 37 characters long, so from column 3 they end
    // at column 39, right against the frame at 40.
    put_text(want, 3, 2, "***********  EDS PREVIEW  ***********", 0x74);
    for (std::size_t i = 0; i < PREVIEW_LINE_COUNT; ++i) {
        put_text(want, 4, 3 + static_cast<int>(i), LABELS[i], BLACK_ON_GREY);
        put_text(want, 25, 3 + static_cast<int>(i), ALL_ZERO_VALUES[i], BLACK_ON_GREY);
    }
    put_text(want, 3, 18, "\"Enter\" - To Program, \"Esc\" - To Exit", 0x7F);

    ScriptedDevice device;
    Console console(device);
    draw_eds_preview(console);
    // The window and colours are checked apart from the cells because they are what
    // show_eds_values goes on with: it gets the console and the image, but no position. They must
    // still hold after the values are written.
    EXPECT_EQ(console.window(), (Window{32, 4, 72, 22}));
    EXPECT_EQ(console.background(), COLOUR_LIGHT_GREY);
    EXPECT_EQ(console.text_colour(), COLOUR_BLACK);
    show_eds_values(console, EdsImage{});
    EXPECT_EQ(console.window(), (Window{32, 4, 72, 22}));
    EXPECT_EQ(console.attribute(), BLACK_ON_GREY);
    expect_same_screen(console.screen(), want, "all-zero image");
}

// ---- Decoding given bytes ------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    // The braces list the bytes as eds1, eds0, eds3, eds2, eds5, not in number order. {0, 0xE8, 0,
    // 0, 0} therefore sets eds0.
    EdsImage image;
    std::size_t first_line;            // 0 = dialog row 3
    std::array<const char*, 5> texts;  // from first_line on; nullptr ends the list
};

// The four eds3 cases take each value of bits 7-6 once and each value of bits 5-4 once: 0x90 is 10
// and 01, shown as 17 CPI DRAFT and A4 SIZE. The eds2 cases need eds1 beside them, as its bit 7
// picks the table: 0x90 is ITALICS and DENMARK-I with the bit clear, but IBM #1 and #863 with it
// set.
constexpr DecodeCase DECODE_CASES[] = {
    {"eds1 0xF8", {0xF8, 0, 0, 0, 0}, 0, {"IBM", "DOWNLOAD", "ENABLED", "INSTALLED", "UNI-DIRECTIONAL"}},
    {"eds0 0xE8", {0, 0xE8, 0, 0, 0}, 5, {"ENABLED", "DISABLED", "ENABLED", "TYPE B"}},
    {"eds0 0x10, bit 4 alone", {0, 0x10, 0, 0, 0}, 8, {"TYPE B"}},
    {"eds0 0x18", {0, 0x18, 0, 0, 0}, 8, {"TYPE B"}},
    {"eds0 0xE7, bits 7-5 and 2-0 are not the area", {0, 0xE7, 0, 0, 0}, 8, {"TYPE A"}},
    {"eds3 0x40", {0, 0, 0x40, 0, 0}, 9, {"10 CPI HS-DRAFT", "11 INCH"}},
    {"eds3 0x90", {0, 0, 0x90, 0, 0}, 9, {"17 CPI DRAFT", "A4 SIZE"}},
    {"eds3 0xE0", {0, 0, 0xE0, 0, 0}, 9, {"10 CPI LQ", "8 INCH"}},
    {"eds3 0x30", {0, 0, 0x30, 0, 0}, 9, {"10 CPI DRAFT", "12 INCH"}},
    {"eds1 0x00, eds2 0x90", {0x00, 0, 0, 0x90, 0}, 11, {"ITALICS", "N/A", "DENMARK-I"}},
    {"eds1 0x80, eds2 0x90", {0x80, 0, 0, 0x90, 0}, 11, {"IBM #1", "#863", "N/A"}},
    {"eds1 0x80, eds2 0x40", {0x80, 0, 0, 0x40, 0}, 11, {"IBM #2", "#850", "N/A"}},
    {"eds1 0x00, eds2 0x70", {0x00, 0, 0, 0x70, 0}, 11, {"GRAPHICS", "RESERVED", "N/A"}},
    {"eds1 0x7F, eds2 0xF0: only bit 7 of eds1 is the emulation",
     {0x7F, 0, 0, 0xF0, 0},
     11,
     {"ITALICS", "N/A", "SPAIN-I"}},
    {"eds5 0x01", {0, 0, 0, 0, 0x01}, 14, {"CODE 39"}},
    {"eds5 0x81", {0, 0, 0, 0, 0x81}, 14, {"CODE 39"}},
    {"eds5 0xE8", {0, 0, 0, 0, 0xE8}, 14, {"CODE 39"}},
    {"eds5 0xF0", {0, 0, 0, 0, 0xF0}, 14, {"CODE 39"}},
    {"eds5 0x10", {0, 0, 0, 0, 0x10}, 14, {"ORATOR 2"}},
};

TEST(PreviewDecode, KnownBytesShowTheirTexts) {
    for (const DecodeCase& c : DECODE_CASES) {
        const auto shown = preview_values_on(draw_preview_screen(c.image));
        // Texts left out of a case's braces are nullptr, which ends the loop early. The size check
        // is for a case that fills all five. Rows that a case does not list are not compared.
        for (std::size_t i = 0; i < c.texts.size() && c.texts[i] != nullptr; ++i) {
            EXPECT_EQ(shown[c.first_line + i], c.texts[i])
                << c.name << ", preview row " << c.first_line + i + 3;
        }
    }
}

// Images the encoder can make, and one with every used bit set.
constexpr EdsImage CLEAN_IMAGES[] = {
    {0x00, 0x00, 0x00, 0x00, 0x00},
    {0xF8, 0xE8, 0xE0, 0x90, 0x80},
    {0x80, 0x40, 0x50, 0xD0, 0x30},
    {0x48, 0x28, 0xF0, 0xF0, 0xF0},
};

struct StrayBits {
    const char* byte_name;
    // A pointer to member lets one loop change whichever byte the table names.
    uint8_t EdsImage::*byte;
    uint8_t mask;
};

// eds5 is absent because its low bits do count: 0x00 shows TMS-ROMN and 0x01 shows CODE 39. In
// eds1 and eds0 bit 3 is a setting, so their masks stop at 0x07.
constexpr StrayBits STRAY_BITS[] = {
    {"eds1", &EdsImage::eds1, 0x07},
    {"eds0", &EdsImage::eds0, 0x07},
    {"eds3", &EdsImage::eds3, 0x0F},
    {"eds2", &EdsImage::eds2, 0x0F},
};

TEST(PreviewDecode, LowBitsThatNoSettingUsesChangeNothing) {
    for (const EdsImage& clean : CLEAN_IMAGES) {
        const Screen want = draw_preview_screen(clean);
        for (const StrayBits& stray : STRAY_BITS) {
            // The stray bits are the low bits of each byte, so every pattern is a number up to the mask.
            for (unsigned bits = 1; bits <= stray.mask; ++bits) {
                // A fresh copy for each pattern keeps the bits of the last one from piling up. The
                // clean images have no stray bit set, so the OR below adds exactly the pattern.
                EdsImage image = clean;
                image.*stray.byte = static_cast<uint8_t>(image.*stray.byte | bits);
                expect_same_screen(draw_preview_screen(image), want,
                                   std::string(stray.byte_name) + " " + hex_byte(image.*stray.byte));
            }
        }
    }
}

// ---- Any bytes at all ----------------------------------------------------------------------

constexpr uint8_t EdsImage::*ALL_BYTES[] = {&EdsImage::eds1, &EdsImage::eds0, &EdsImage::eds3,
                                            &EdsImage::eds2, &EdsImage::eds5};
// Same order as ALL_BYTES, since one index serves both.
constexpr const char* BYTE_NAMES[] = {"eds1", "eds0", "eds3", "eds2", "eds5"};

TEST(PreviewDecode, EveryRowGetsATextAndTheDialogShowsThePlainLines) {
    // Each byte runs through its 256 values twice, with the other four all clear and then all set,
    // so a row that depends on two bytes is seen with both extremes: 2 x 5 x 256 = 2560 images.
    for (uint8_t others : {0x00, 0xFF}) {
        for (std::size_t b = 0; b < std::size(ALL_BYTES); ++b) {
            for (unsigned value = 0; value <= 0xFF; ++value) {
                EdsImage image{others, others, others, others, others};
                image.*ALL_BYTES[b] = static_cast<uint8_t>(value);
                const std::string context =
                    std::string(BYTE_NAMES[b]) + " " + hex_byte(value) + ", others " + hex_byte(others);
                const Screen screen = draw_preview_screen(image);
                const auto plain = preview_lines(image);
                for (std::size_t line = 0; line < PREVIEW_LINE_COUNT; ++line) {
                    const int row = preview_line_screen_row(line);
                    // Fatal, unlike the checks after it, because they compare this pointer's text
                    // and must not be given null.
                    ASSERT_NE(plain[line].value, nullptr) << context << ", preview row " << line + 3;
                    EXPECT_STREQ(plain[line].label, LABELS[line]) << context << ", preview row " << line + 3;
                    EXPECT_NE(text_at(screen, PREVIEW_VALUE_SCREEN_COLUMN, row, 1), " ")
                        << context << ", preview row " << line + 3 << " has no text at column 25";
                    EXPECT_EQ(preview_value_at(screen, line), plain[line].value)
                        << context << ", preview row " << line + 3;
                }
            }
        }
    }
}

// ---- Each decoder on its own ---------------------------------------------------------------

struct DecoderCase {
    const char* name;
    // Lambdas without captures convert to this plain pointer, which gives decode_char_table, with
    // its two bytes, the same shape as the decoders that take one.
    void (*decode)(Console&);
    int first_row, last_row;  // dialog rows it writes
};

constexpr DecoderCase DECODERS[] = {
    {"decode_eds1", [](Console& c) { decode_eds1(c, 0xFF); }, 3, 7},
    {"decode_eds0", [](Console& c) { decode_eds0(c, 0xFF); }, 8, 11},
    {"decode_eds3", [](Console& c) { decode_eds3(c, 0xFF); }, 12, 13},
    {"decode_char_table", [](Console& c) { decode_char_table(c, 0xFF, 0xFF); }, 14, 16},
    {"decode_font", [](Console& c) { decode_font(c, 0xFF); }, 17, 17},
};

TEST(PreviewDecode, EachDecoderWritesOnlyItsOwnRowsFromColumn25) {
    for (const DecoderCase& d : DECODERS) {
        ScriptedDevice device;
        Console console(device);
        draw_eds_preview(console);
        // This must be a copy: the decoder writes to the console's own screen, and a reference
        // would compare that screen with itself.
        const Screen before = console.screen();
        d.decode(console);
        const Screen& after = console.screen();
        for (int y = 1; y <= 19; ++y) {
            const bool own = y >= d.first_row && y <= d.last_row;
            const int column = PREVIEW_X0 + 25;
            if (own) {
                EXPECT_NE(after.at(column, PREVIEW_Y0 + y).code, ' ') << d.name << ", dialog row " << y;
            }
            for (int x = 1; x <= 41; ++x) {
                const Cell& cell = after.at(PREVIEW_X0 + x, PREVIEW_Y0 + y);
                // In its own rows a decoder may change the characters in columns 25 to 39, so only
                // their colour is checked. Those 15 columns just hold the longest texts, such as
                // UNI-DIRECTIONAL. The label, the frame at 40 and every other row must stay as
                // they were.
                if (own && x >= 25 && x < 40) {  // up to the box side
                    EXPECT_EQ(cell.attr, BLACK_ON_GREY)
                        << d.name << ", dialog cell (" << x << ", " << y << ")";
                } else {
                    EXPECT_EQ(cell, before.at(PREVIEW_X0 + x, PREVIEW_Y0 + y))
                        << d.name << " changed dialog cell (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace
