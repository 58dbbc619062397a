// encode_eds: the settings packed into the five EDS bytes, and read back through the preview.
#include "eds/encode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "support/preview_screen.hpp"

namespace {

// ---- Known images --------------------------------------------------------------------------

struct SlotRow {
    // A case with fewer than six changes is filled up with default entries. This value marks them,
    // so with_changes can tell them from a real change to row 0.
    SettingSlot slot = SETTING_SLOT_COUNT;  // unused entry
    // Menu row of the chosen item. Items sit on even rows, normally from 2, so an item's position
    // in its menu is (row - 2) / 2; the first font page starts at row 4 instead.
    uint8_t row = 0;
};

// One fixed example: a few slots changed from the defaults and the exact bytes they must give.
// These cases also cover rows that no menu offers, which the round trip further down does not try.
struct EncodeCase {
    const char* name;
    std::array<SlotRow, 6> changes;  // applied over DEFAULT_SETTINGS
    // Written in the order eds1, eds0, eds3, eds2, eds5, which is not numeric order; every
    // EdsImage in these tables follows it.
    EdsImage want;
};

// Each expected byte is the sum of its settings' bits. In the second case eds1 is 0x80 + 0x40 +
// 0x20 + 0x10 + 0x08 = 0xF8. For rows outside a menu, PRINT_MODE 10 counts as its last item, 0xC0,
// and PAGE_LENGTH 0 as its last, 0x30, which together make eds3 0xF0. In a two-item setting any
// row but 2 acts as row 4, so EMULATION 0 gives 0x80.
constexpr EncodeCase ENCODE_CASES[] = {
    {"defaults", {}, {0x00, 0x00, 0x00, 0x00, 0x00}},
    {"IBM, DOWNLOAD, auto LF on, ASF installed, uni-directional",
     {{{EMULATION, 4}, {RAM_USAGE, 4}, {AUTO_LF, 2}, {OPTIONAL_ASF, 2}, {GRAPHICS_DIR, 4}}},
     {0xF8, 0x00, 0x00, 0x00, 0x00}},
    {"multi-part on, paper-out off, tear-off on, type B",
     {{{MULTI_PART, 2}, {PAPER_OUT, 4}, {TEAR_OFF, 2}, {PRINT_AREA, 4}}},
     {0x00, 0xE8, 0x00, 0x00, 0x00}},
    {"10 CPI LQ with 8 inch", {{{PRINT_MODE, 8}, {PAGE_LENGTH, 6}}}, {0x00, 0x00, 0xE0, 0x00, 0x00}},
    {"standard italics takes DENMARK I and drops the code page",
     {{{EMULATION, 2}, {CHARACTER_SET, 2}, {INTL_SET, 10}, {CODE_PAGE, 12}}},
     {0x00, 0x00, 0x00, 0x90, 0x00}},
    {"IBM italics takes code page 865 and drops the international set",
     {{{EMULATION, 4}, {CHARACTER_SET, 2}, {INTL_SET, 10}, {CODE_PAGE, 12}}},
     {0x80, 0x00, 0x00, 0xD0, 0x00}},
    {"IBM graphics with code page 850",
     {{{EMULATION, 4}, {CHARACTER_SET, 4}, {CODE_PAGE, 4}}},
     {0x80, 0x00, 0x00, 0x40, 0x00}},
    {"SANSERIF over CODE 39 on the second page",
     {{{FONT_PAGE1, 6}, {FONT_PAGE2, 18}}},
     {0x00, 0x00, 0x00, 0x00, 0x80}},
    {"MORE FONTS with ORATOR", {{{FONT_PAGE1, 18}, {FONT_PAGE2, 2}}}, {0x00, 0x00, 0x00, 0x00, 0xE0}},
    {"the macro slots take no part",
     {{{MACRO_TO_PROGRAM, 18}, {MACRO_TO_LOAD, 10}}},
     {0x00, 0x00, 0x00, 0x00, 0x00}},
    {"two-item settings are tested against row 2 only",
     {{{EMULATION, 0}, {AUTO_LF, 6}, {PAPER_OUT, 0}, {TEAR_OFF, 8}, {CHARACTER_SET, 3}}},
     {0x80, 0x40, 0x00, 0x00, 0x00}},
    {"rows outside a menu fall to its last item",
     {{{PRINT_MODE, 10}, {PAGE_LENGTH, 0}, {CODE_PAGE, 18}, {FONT_PAGE1, 2}}},
     {0x00, 0x00, 0xF0, 0x70, 0x60}},
    {"a row outside the second font page falls to CODE 39",
     {{{FONT_PAGE1, 18}, {FONT_PAGE2, 20}}},
     {0x00, 0x00, 0x00, 0x00, 0xF0}},
};

// Works on its own copy of the settings, so the constant defaults passed in stay as they were for
// the next case.
Settings with_changes(Settings settings, const std::array<SlotRow, 6>& changes) {
    for (const SlotRow& change : changes) {
        // Skips the filler entries, whose slot number is the slot count and so names no setting.
        if (change.slot != SETTING_SLOT_COUNT) settings[change.slot] = change.row;
    }
    return settings;
}

TEST(EncodeEds, KnownSettingsGiveKnownBytes) {
    for (const EncodeCase& c : ENCODE_CASES) {
        EXPECT_EQ(encode_eds(with_changes(DEFAULT_SETTINGS, c.changes)), c.want) << c.name;
    }
}

// ---- What the preview must show for given settings -----------------------------------------

struct ItemWording {
    // Compared for equality with the stored row, so a row missing from the list finds no wording.
    uint8_t row;
    const char* text;                // nullptr: "MORE FONTS", whose font is on the second page
    const char* ibm_text = nullptr;  // the wording under IBM emulation, where it differs
};

constexpr ItemWording EMULATION_ITEMS[] = {{2, "STANDARD/EPSON"}, {4, "IBM"}};
constexpr ItemWording RAM_USAGE_ITEMS[] = {{2, "INPUT BUFFER"}, {4, "DOWNLOAD"}};
constexpr ItemWording GRAPHICS_DIR_ITEMS[] = {{2, "BI-DIRECTIONAL"}, {4, "UNI-DIRECTIONAL"}};
// Both items are worded differently when EMULATION is on row 4, which is why a change of emulation
// may alter the character table line as well.
constexpr ItemWording CHARACTER_SET_ITEMS[] = {{2, "ITALICS", "IBM #1"}, {4, "GRAPHICS", "IBM #2"}};
constexpr ItemWording OPTIONAL_ASF_ITEMS[] = {{2, "INSTALLED"}, {4, "NOT INSTALLED"}};
// Shared by AUTO_LF, MULTI_PART, PAPER_OUT and TEAR_OFF, which all have the enabled item on row 2.
constexpr ItemWording ENABLED_FIRST_ITEMS[] = {{2, "ENABLED"}, {4, "DISABLED"}};
constexpr ItemWording PRINT_AREA_ITEMS[] = {{2, "TYPE A"}, {4, "TYPE B"}};
// Rows 14 and 16 read the same in the preview, so the wording cannot tell them apart. Only the
// exact byte comparison in the character table test separates them, as 0x30 and 0x70.
constexpr ItemWording CODE_PAGE_ITEMS[] = {{2, "#437"},  {4, "#850"},  {6, "#860"},      {8, "#861"},
                                           {10, "#863"}, {12, "#865"}, {14, "RESERVED"}, {16, "RESERVED"}};
// Has the same eight rows as the code page list and shares its three bits in eds2, so only one of
// the two settings can be in an image at a time.
constexpr ItemWording INTL_SET_ITEMS[] = {{2, "U.S.A."},     {4, "FRANCE"},  {6, "GERMANY"}, {8, "ENGLAND"},
                                          {10, "DENMARK-I"}, {12, "SWEDEN"}, {14, "ITALY"},  {16, "SPAIN-I"}};
constexpr ItemWording PAGE_LENGTH_ITEMS[] = {{2, "11 INCH"}, {4, "A4 SIZE"}, {6, "8 INCH"}, {8, "12 INCH"}};
constexpr ItemWording PRINT_MODE_ITEMS[] = {
    {2, "10 CPI DRAFT"}, {4, "10 CPI HS-DRAFT"}, {6, "17 CPI DRAFT"}, {8, "10 CPI LQ"}};
// Starts at row 4, unlike the other lists. Row 18 has no wording of its own because it hands the
// choice to the second page.
constexpr ItemWording FONT_PAGE1_ITEMS[] = {{4, "TMS-ROMN"},  {6, "SANSERIF"}, {8, "COURIER"},
                                            {10, "PRESTIGE"}, {12, "SCRIPT"},  {14, "OCR-B"},
                                            {16, "OCR-A"},    {18, nullptr}};
// Row 18 is a real font here, while the same row on the first page means MORE FONTS; the two must
// not be confused.
constexpr ItemWording FONT_PAGE2_ITEMS[] = {{2, "ORATOR"},   {4, "ORATOR 2"}, {6, "TW-LIGHT"},
                                            {8, "LETTER-G"}, {10, "BLIPPO"},  {12, "HELVET"},
                                            {14, "OPTIMO"},  {16, "CINEMA"},  {18, "CODE 39"}};

// Packs line numbers into a mask with bit n standing for preview line n: lines({0, 11, 12, 13}) is
// 0x0001 + 0x0800 + 0x1000 + 0x2000 = 0x3801. Numbers must stay within 0 to 15 to fit the 16 bits.
constexpr uint16_t lines(std::initializer_list<int> numbers) {
    uint16_t set = 0;
    // The shift binds tighter than the OR. The result is an unsigned int, so it is narrowed back
    // explicitly.
    for (int n : numbers) set = static_cast<uint16_t>(set | 1U << n);
    return set;
}

// Preview line numbers (0 = row 3 of the dialog).
constexpr std::size_t CHARACTER_TABLE_LINE = 11, CODE_PAGE_LINE = 12, INTL_SET_LINE = 13, FONT_LINE = 14;

// Ties a setting to the preview line that shows it and limits what it may disturb. The round trip
// uses the wordings to predict the preview and the two masks to catch side effects.
struct SettingWording {
    SettingSlot slot;
    const char* name;
    std::size_t line;
    // Only a view, so the item arrays must outlive this table; they do, being constants at
    // namespace scope.
    std::span<const ItemWording> items;
    uint16_t own_lines;  // preview lines that may change with this setting
    EdsImage own_bits;   // bits that may change with this setting
};

constexpr SettingWording WORDINGS[] = {
    {EMULATION, "EMULATION", 0, EMULATION_ITEMS, lines({0, 11, 12, 13}), {0x80, 0, 0, 0x70, 0}},
    {RAM_USAGE, "RAM_USAGE", 1, RAM_USAGE_ITEMS, lines({1}), {0x40, 0, 0, 0, 0}},
    {AUTO_LF, "AUTO_LF", 2, ENABLED_FIRST_ITEMS, lines({2}), {0x20, 0, 0, 0, 0}},
    {OPTIONAL_ASF, "OPTIONAL_ASF", 3, OPTIONAL_ASF_ITEMS, lines({3}), {0x10, 0, 0, 0, 0}},
    {GRAPHICS_DIR, "GRAPHICS_DIR", 4, GRAPHICS_DIR_ITEMS, lines({4}), {0x08, 0, 0, 0, 0}},
    {MULTI_PART, "MULTI_PART", 5, ENABLED_FIRST_ITEMS, lines({5}), {0, 0x80, 0, 0, 0}},
    {PAPER_OUT, "PAPER_OUT", 6, ENABLED_FIRST_ITEMS, lines({6}), {0, 0x40, 0, 0, 0}},
    {TEAR_OFF, "TEAR_OFF", 7, ENABLED_FIRST_ITEMS, lines({7}), {0, 0x20, 0, 0, 0}},
    {PRINT_AREA, "PRINT_AREA", 8, PRINT_AREA_ITEMS, lines({8}), {0, 0x08, 0, 0, 0}},
    {PRINT_MODE, "PRINT_MODE", 9, PRINT_MODE_ITEMS, lines({9}), {0, 0, 0xC0, 0, 0}},
    {PAGE_LENGTH, "PAGE_LENGTH", 10, PAGE_LENGTH_ITEMS, lines({10}), {0, 0, 0x30, 0, 0}},
    {CHARACTER_SET,
     "CHARACTER_SET",
     CHARACTER_TABLE_LINE,
     CHARACTER_SET_ITEMS,
     lines({11, 12, 13}),
     {0, 0, 0, 0xF0, 0}},
    {CODE_PAGE, "CODE_PAGE", CODE_PAGE_LINE, CODE_PAGE_ITEMS, lines({12}), {0, 0, 0, 0x70, 0}},
    {INTL_SET, "INTL_SET", INTL_SET_LINE, INTL_SET_ITEMS, lines({13}), {0, 0, 0, 0x70, 0}},
    {FONT_PAGE1, "FONT_PAGE1", FONT_LINE, FONT_PAGE1_ITEMS, lines({14}), {0, 0, 0, 0, 0xF0}},
    {FONT_PAGE2, "FONT_PAGE2", FONT_LINE, FONT_PAGE2_ITEMS, lines({14}), {0, 0, 0, 0, 0xF0}},
};

// The international set is encoded only when both settings are on row 2; the other three
// combinations encode the code page.
bool takes_international_set(const Settings& s) {
    return s[EMULATION] == 2 && s[CHARACTER_SET] == 2;
}

// Tells whether a setting's value can be seen in the preview under the given settings. CODE_PAGE
// and INTL_SET exclude each other, and so do the two font pages, so exactly one of each pair
// writes a value in expected_values.
bool reaches_preview(SettingSlot slot, const Settings& s) {
    switch (slot) {
        case CODE_PAGE:
            return !takes_international_set(s);
        case INTL_SET:
            return takes_international_set(s);
        case FONT_PAGE1:
            // Being false on the MORE FONTS row also keeps that item's null wording from being
            // assigned to a std::string, which would be undefined behaviour.
            return s[FONT_PAGE1] != MORE_FONTS_ROW;
        case FONT_PAGE2:
            return s[FONT_PAGE1] == MORE_FONTS_ROW;
        default:
            return true;
    }
}

// The fifteen values the preview must show for the image of `s`, from the menu items chosen.
std::array<std::string, PREVIEW_LINE_COUNT> expected_values(const Settings& s) {
    // All lines start as empty strings, and the N/A step below relies on that to find the line
    // nobody filled.
    std::array<std::string, PREVIEW_LINE_COUNT> values;
    for (const SettingWording& w : WORDINGS) {
        // Without this the hidden setting of a pair would put its wording where N/A belongs, or
        // the second font page would overwrite a first-page font.
        if (!reaches_preview(w.slot, s)) continue;
        for (const ItemWording& item : w.items) {
            if (item.row != s[w.slot]) continue;
            // The alternative wording needs both an entry in the table and EMULATION on row 4;
            // items without one read the same under either emulation.
            values[w.line] = (item.ibm_text && s[EMULATION] == 4) ? item.ibm_text : item.text;
        }
    }
    // Only these two lines may be left unfilled, and exactly one of them is, since the code page
    // and the international set never reach the image together.
    for (std::size_t line : {CODE_PAGE_LINE, INTL_SET_LINE}) {
        if (values[line].empty()) values[line] = "N/A";
    }
    return values;
}

// Bits no setting uses stay clear in every computed image.
void expect_unused_bits_clear(const EdsImage& image, const std::string& context) {
    // Each mask is the complement of the bits its byte's settings use. Here those are 0x80, 0x40,
    // 0x20, 0x10 and 0x08, together 0xF8, which leaves 0x07.
    EXPECT_EQ(image.eds1 & 0x07, 0) << context << ": eds1 " << hex_byte(image.eds1);
    // Used bits are 0x80, 0x40, 0x20 and 0x08, so the free ones are not contiguous: bit 4 as well
    // as bits 2-0.
    EXPECT_EQ(image.eds0 & 0x17, 0) << context << ": eds0 " << hex_byte(image.eds0);
    EXPECT_EQ(image.eds3 & 0x0F, 0) << context << ": eds3 " << hex_byte(image.eds3);
    EXPECT_EQ(image.eds2 & 0x0F, 0) << context << ": eds2 " << hex_byte(image.eds2);
    EXPECT_EQ(image.eds5 & 0x0F, 0) << context << ": eds5 " << hex_byte(image.eds5);
}

// Draws the preview from the bytes alone and reads its values back off the screen. The expected
// values come from the settings and the wording tables, so the encoder and the preview have to
// agree on what the bits mean.
void expect_preview_shows(const EdsImage& image, const Settings& settings, const std::string& context) {
    const auto shown = preview_values_on(draw_preview_screen(image));
    const auto wanted = expected_values(settings);
    for (std::size_t line = 0; line < PREVIEW_LINE_COUNT; ++line) {
        EXPECT_EQ(shown[line], wanted[line]) << context << ", preview row " << line + 3;
    }
}

// ---- Round trip over every item of every setting -------------------------------------------

struct Base {
    const char* name;
    Settings settings;
};

// The second base flips every two-item setting it can while keeping the international set in the
// image, and takes its font from the second page, so the settings hidden at the defaults show here.
constexpr Base BASES[] = {
    {"defaults", DEFAULT_SETTINGS},
    {"second combination", {2, 4, 4, 2, 2, 4, 4, 2, 2, 2, 12, 10, 6, 8, 18, 14, 6, 8}},
};

// Changes one setting at a time from each base and checks it from both sides: the chosen item must
// appear in the preview, and no other line or bit may move. An item equal to the base's own is
// tried too and must change nothing.
TEST(EncodeEdsRoundTrip, EveryItemShowsInThePreviewAndMovesOnlyItsOwnBits) {
    for (const Base& base : BASES) {
        // The reference for this base, computed once; each item below is compared with it and not
        // with the item before.
        const EdsImage base_image = encode_eds(base.settings);
        const auto base_shown = preview_values_on(draw_preview_screen(base_image));
        for (const SettingWording& w : WORDINGS) {
            for (const ItemWording& item : w.items) {
                // A fresh copy for each item, so that changes do not add up and a failure points
                // at one setting.
                Settings settings = base.settings;
                settings[w.slot] = item.row;
                const std::string context =
                    std::string(base.name) + ", " + w.name + " row " + std::to_string(item.row);
                const EdsImage image = encode_eds(settings);
                expect_unused_bits_clear(image, context);
                expect_preview_shows(image, settings, context);

                const auto shown = preview_values_on(draw_preview_screen(image));
                for (std::size_t line = 0; line < PREVIEW_LINE_COUNT; ++line) {
                    // Lines the setting may change are skipped here, as expect_preview_shows has
                    // already checked their content. All the others must read exactly as they do
                    // for the base.
                    if (w.own_lines & (1U << line)) continue;
                    EXPECT_EQ(shown[line], base_shown[line]) << context << ", preview row " << line + 3;
                }
                // For each byte: the new value, the base value and the mask of bits that may
                // differ, in that order.
                const std::array<std::pair<const char*, std::array<uint8_t, 3>>, 5> bytes = {{
                    {"eds1", {image.eds1, base_image.eds1, w.own_bits.eds1}},
                    {"eds0", {image.eds0, base_image.eds0, w.own_bits.eds0}},
                    {"eds3", {image.eds3, base_image.eds3, w.own_bits.eds3}},
                    {"eds2", {image.eds2, base_image.eds2, w.own_bits.eds2}},
                    {"eds5", {image.eds5, base_image.eds5, w.own_bits.eds5}},
                }};
                for (const auto& [byte_name, b] : bytes) {
                    // The XOR leaves the bits that changed and the inverted mask drops those
                    // allowed to. In the second base, EMULATION to row 4 turns eds2 from 0x90 into
                    // 0xD0; the difference 0x40 lies inside the mask 0x70, so the result is 0.
                    EXPECT_EQ((b[0] ^ b[1]) & ~b[2], 0) << context << ": " << byte_name << " "
                                                        << hex_byte(b[0]) << " against " << hex_byte(b[1]);
                }
            }
        }
    }
}

// ---- The character table: emulation, table, code page and international set --------------

// Table codes of positions 0-7, as the printer wants them in bits 6-4.
constexpr uint8_t TABLE_CODES[] = {0x00, 0x40, 0x20, 0x60, 0x10, 0x50, 0x30, 0x70};

// Tries all 2 x 2 x 8 x 8 = 256 combinations. Since the unused one of the two lists is varied as
// well, a leak of its row into the image would show.
TEST(EncodeEdsCharacterTable, EachCombinationCarriesOnlyTheSettingItChooses) {
    for (uint8_t emulation : {2, 4}) {
        for (uint8_t character_set : {2, 4}) {
            for (uint8_t code_page = 2; code_page <= 16; code_page += 2) {
                for (uint8_t intl_set = 2; intl_set <= 16; intl_set += 2) {
                    Settings settings = DEFAULT_SETTINGS;
                    settings[EMULATION] = emulation;
                    settings[CHARACTER_SET] = character_set;
                    settings[CODE_PAGE] = code_page;
                    settings[INTL_SET] = intl_set;
                    const bool international = emulation == 2 && character_set == 2;
                    // The row that must end up in bits 6-4 of eds2; the other row is expected to
                    // leave no trace.
                    const uint8_t chosen = international ? intl_set : code_page;
                    // With EMULATION 4, CHARACTER_SET 2 and CODE_PAGE 12, eds1 is 0x80. Position
                    // (12 - 2) / 2 = 5 has code 0x50, and with 0x80 for the character set eds2 is
                    // 0xD0, whatever INTL_SET holds.
                    const EdsImage want{static_cast<uint8_t>(emulation == 4 ? 0x80 : 0x00), 0x00, 0x00,
                                        static_cast<uint8_t>((character_set == 2 ? 0x80 : 0x00) |
                                                             TABLE_CODES[(chosen - 2) / 2]),
                                        0x00};
                    const std::string context = "EMULATION " + std::to_string(emulation) +
                                                ", CHARACTER_SET " + std::to_string(character_set) +
                                                ", CODE_PAGE " + std::to_string(code_page) + ", INTL_SET " +
                                                std::to_string(intl_set);
                    const EdsImage image = encode_eds(settings);
                    EXPECT_EQ(image, want) << context;
                    // Run in addition to the byte comparison to check that the unused setting's
                    // line reads N/A.
                    expect_preview_shows(image, settings, context);
                }
            }
        }
    }
}

// ---- Fonts on both pages ------------------------------------------------------------------

struct FontCase {
    uint8_t page1_row;  // MORE_FONTS_ROW for a second-page font
    uint8_t page2_row;  // 0 for a first-page font: every second-page row is tried under it
    // The whole byte expected; the font takes bits 7-4 and the low four bits stay 0.
    uint8_t eds5;
};

// Counted through both pages from 0, the sixteen fonts have their position stored with its four
// bits reversed. Row 8 of the second page is position 10, binary 1010, which reversed is 0101 and
// gives 0x50.
constexpr FontCase FONT_CASES[] = {
    {4, 0, 0x00},   {6, 0, 0x80},   {8, 0, 0x40},   {10, 0, 0xC0},  {12, 0, 0x20}, {14, 0, 0xA0},
    {16, 0, 0x60},  {18, 2, 0xE0},  {18, 4, 0x10},  {18, 6, 0x90},  {18, 8, 0x50}, {18, 10, 0xD0},
    {18, 12, 0x30}, {18, 14, 0xB0}, {18, 16, 0x70}, {18, 18, 0xF0},
};

// The seven first-page fonts are each tried with all nine second-page rows and must give the same
// byte every time. The nine second-page fonts are tried once each, with their own row.
TEST(EncodeEdsFont, FirstPageFontsIgnoreTheSecondPageAndMoreFontsTakesIt) {
    for (const FontCase& c : FONT_CASES) {
        for (uint8_t page2 = 2; page2 <= 18; page2 += 2) {
            // Passes every row when page2_row is 0, and otherwise only the row the case names.
            if (c.page2_row != 0 && page2 != c.page2_row) continue;
            Settings settings = DEFAULT_SETTINGS;
            settings[FONT_PAGE1] = c.page1_row;
            settings[FONT_PAGE2] = page2;
            const std::string context =
                "FONT_PAGE1 row " + std::to_string(c.page1_row) + ", FONT_PAGE2 row " + std::to_string(page2);
            const EdsImage image = encode_eds(settings);
            EXPECT_EQ(image, (EdsImage{0, 0, 0, 0, c.eds5})) << context;
            expect_preview_shows(image, settings, context);
        }
    }
}

}  // namespace
