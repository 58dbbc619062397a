// The EDS preview: the bytes are decoded once into texts, which both the dialog and plain text use.
#include "eds/preview.hpp"

#include <string_view>

#include "ui/draw.hpp"

namespace {

// Dialog body on the screen, and where things go inside it.
constexpr int BODY_LEFT = 32, BODY_TOP = 4, BODY_RIGHT = 72, BODY_BOTTOM = 22;
constexpr int TITLE_COLUMN = 3, TITLE_ROW = 2;
constexpr int LABEL_COLUMN = 4, FIRST_LINE_ROW = 3;
constexpr int VALUE_COLUMN = 25;
constexpr int PROMPT_COLUMN = 3, PROMPT_ROW = 18;

constexpr const char* TITLE = "***********  EDS PREVIEW  ***********";
constexpr const char* PROMPT = "\"Enter\" - To Program, \"Esc\" - To Exit";

constexpr std::array<const char*, PREVIEW_LINE_COUNT> LABELS = {
    "EMULATION -------- : ", "RAM USAGE -------- : ", "AUTO LF WITH CR -- : ", "AUTO SHEET FEEDER  : ",
    "GRAPHICS DIRECTION : ", "MULTI-PART MODE -- : ", "PAPER-OUT DETECTOR : ", "SHORT TEAR OFF ----: ",
    "PRINTABLE AREA ----: ", "PRINT MODE --------: ", "PAGE LENGTH ------ : ", "CHARACTER TABLE -- : ",
    "IBM CODE PAGE ---- : ", "INTL. CHARACTER SET: ", "LETTER QUALITY FONT: ",
};

// A value is printed right behind its label, so every label must span the gap exactly.
constexpr bool labels_end_at_value_column() {
    for (const char* label : LABELS) {
        if (std::string_view(label).size() != VALUE_COLUMN - LABEL_COLUMN) return false;
    }
    return true;
}
static_assert(labels_end_at_value_column());

// Where each decoder's rows start among the fifteen lines.
constexpr std::size_t EDS1_FIRST_LINE = 0;
constexpr std::size_t EDS0_FIRST_LINE = 5;
constexpr std::size_t EDS3_FIRST_LINE = 9;
constexpr std::size_t CHAR_TABLE_FIRST_LINE = 11;
constexpr std::size_t FONT_LINE = 14;

struct BitLine {
    uint8_t mask;
    const char* when_set;
    const char* when_clear;
};

constexpr std::array<BitLine, 5> EDS1_LINES = {{
    {0x80, "IBM", "STANDARD/EPSON"},
    {0x40, "DOWNLOAD", "INPUT BUFFER"},
    {0x20, "ENABLED", "DISABLED"},
    {0x10, "INSTALLED", "NOT INSTALLED"},
    {0x08, "UNI-DIRECTIONAL", "BI-DIRECTIONAL"},
}};

// Bit 4 of address 0 is never set by the encoder, but the printer takes it, like bit 3, as type B,
// so a macro file with it set must not be shown as type A.
constexpr std::array<BitLine, 4> EDS0_LINES = {{
    {0x80, "ENABLED", "DISABLED"},
    {0x40, "DISABLED", "ENABLED"},
    {0x20, "ENABLED", "DISABLED"},
    {0x18, "TYPE B", "TYPE A"},
}};

constexpr std::array<const char*, 4> PRINT_MODES = {"10 CPI DRAFT", "10 CPI HS-DRAFT", "17 CPI DRAFT",
                                                    "10 CPI LQ"};
constexpr std::array<const char*, 4> PAGE_LENGTHS = {"11 INCH", "A4 SIZE", "8 INCH", "12 INCH"};

// Indexed by bits 6-4 of address 2, the table code as the printer stores it.
constexpr std::array<const char*, 8> CODE_PAGES = {"#437", "#863", "#860", "RESERVED",
                                                   "#850", "#865", "#861", "RESERVED"};
constexpr std::array<const char*, 8> INTL_SETS = {"U.S.A.", "DENMARK-I", "GERMANY", "ITALY",
                                                  "FRANCE", "SWEDEN",    "ENGLAND", "SPAIN-I"};
constexpr const char* NOT_APPLICABLE = "N/A";

// Indexed by the high half of address 5; a byte with any low bit set names no font of the table.
constexpr std::array<const char*, 16> FONTS = {
    "TMS-ROMN", "ORATOR 2", "SCRIPT", "HELVET", "COURIER",  "LETTER-G", "OCR-A",  "CINEMA",
    "SANSERIF", "TW-LIGHT", "OCR-B",  "OPTIMO", "PRESTIGE", "BLIPPO",   "ORATOR", "CODE 39",
};
constexpr const char* FALLBACK_FONT = "CODE 39";

template <std::size_t N>
std::array<const char*, N> bit_values(const std::array<BitLine, N>& lines, uint8_t byte) {
    std::array<const char*, N> values{};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = (byte & lines[i].mask) ? lines[i].when_set : lines[i].when_clear;
    return values;
}

std::array<const char*, 5> eds1_values(uint8_t eds1) {
    return bit_values(EDS1_LINES, eds1);
}
std::array<const char*, 4> eds0_values(uint8_t eds0) {
    return bit_values(EDS0_LINES, eds0);
}

std::array<const char*, 2> eds3_values(uint8_t eds3) {
    return {PRINT_MODES[(eds3 >> 6) & 3], PAGE_LENGTHS[(eds3 >> 4) & 3]};
}

// Rows: character table, code page, international set. Only standard emulation with the italics
// table carries an international set; every other combination carries a code page.
std::array<const char*, 3> char_table_values(uint8_t eds1, uint8_t eds2) {
    const bool ibm = (eds1 & 0x80) != 0;
    const bool first_table = (eds2 & 0x80) != 0;
    const unsigned code = (eds2 >> 4) & 7;
    if (!ibm && first_table) return {"ITALICS", NOT_APPLICABLE, INTL_SETS[code]};
    const char* table = ibm ? (first_table ? "IBM #1" : "IBM #2") : "GRAPHICS";
    return {table, CODE_PAGES[code], NOT_APPLICABLE};
}

const char* font_value(uint8_t eds5) {
    return (eds5 & 0x0F) ? FALLBACK_FONT : FONTS[eds5 >> 4];
}

template <std::size_t N>
void print_values(Console& console, std::size_t first_line, const std::array<const char*, N>& values) {
    for (std::size_t i = 0; i < N; ++i) {
        console.move_cursor(VALUE_COLUMN, FIRST_LINE_ROW + static_cast<int>(first_line + i));
        console.write_text("%s", values[i]);
    }
}

template <std::size_t N>
void put_values(std::array<PreviewLine, PREVIEW_LINE_COUNT>& lines, std::size_t first_line,
                const std::array<const char*, N>& values) {
    for (std::size_t i = 0; i < N; ++i) lines[first_line + i].value = values[i];
}

}  // namespace

std::array<PreviewLine, PREVIEW_LINE_COUNT> preview_lines(const EdsImage& image) {
    std::array<PreviewLine, PREVIEW_LINE_COUNT> lines{};
    for (std::size_t i = 0; i < PREVIEW_LINE_COUNT; ++i) lines[i].label = LABELS[i];
    put_values(lines, EDS1_FIRST_LINE, eds1_values(image.eds1));
    put_values(lines, EDS0_FIRST_LINE, eds0_values(image.eds0));
    put_values(lines, EDS3_FIRST_LINE, eds3_values(image.eds3));
    put_values(lines, CHAR_TABLE_FIRST_LINE, char_table_values(image.eds1, image.eds2));
    lines[FONT_LINE].value = font_value(image.eds5);
    return lines;
}

void draw_eds_preview(Console& console) {
    console.set_text_colour(COLOUR_BLACK);
    draw_dialog_box(console, BODY_LEFT, BODY_TOP, BODY_RIGHT, BODY_BOTTOM, COLOUR_LIGHT_GREY);
    write_at(console, TITLE_COLUMN, TITLE_ROW, COLOUR_RED, TITLE);
    for (std::size_t i = 0; i < PREVIEW_LINE_COUNT; ++i) {
        write_at(console, LABEL_COLUMN, FIRST_LINE_ROW + static_cast<int>(i), COLOUR_BLACK, LABELS[i]);
    }
    write_at(console, PROMPT_COLUMN, PROMPT_ROW, COLOUR_WHITE, PROMPT);
    console.set_background(COLOUR_LIGHT_GREY);
    console.set_text_colour(COLOUR_BLACK);
}

void show_eds_values(Console& console, const EdsImage& image) {
    decode_eds1(console, image.eds1);
    decode_eds0(console, image.eds0);
    decode_eds3(console, image.eds3);
    decode_char_table(console, image.eds1, image.eds2);
    decode_font(console, image.eds5);
}

void decode_eds1(Console& console, uint8_t eds1) {
    print_values(console, EDS1_FIRST_LINE, eds1_values(eds1));
}

void decode_eds0(Console& console, uint8_t eds0) {
    print_values(console, EDS0_FIRST_LINE, eds0_values(eds0));
}

void decode_eds3(Console& console, uint8_t eds3) {
    print_values(console, EDS3_FIRST_LINE, eds3_values(eds3));
}

void decode_char_table(Console& console, uint8_t eds1, uint8_t eds2) {
    print_values(console, CHAR_TABLE_FIRST_LINE, char_table_values(eds1, eds2));
}

void decode_font(Console& console, uint8_t eds5) {
    print_values(console, FONT_LINE, std::array<const char*, 1>{font_value(eds5)});
}
