// Every group panel and value panel as the user must see it, written out independently of the program's
// own tables, with the drawer that paints it and the menu or picker that runs on it.
#pragma once

#include <array>

#include "ui/draw.hpp"
#include "ui/menus.hpp"
#include "ui/panels.hpp"

// Lists the expected panels as plain data, so that one loop in a test can paint each panel, run it
// and compare the screen with literal text. The drawers and menus come from the program, but the
// wording and positions are repeated here, so a changed label has to be changed in both places.
// Menus and pickers have different signatures, and two small templates bring them to one function
// pointer type that fits in the table. The variant marks the two pickers, the first font page and
// the macro slot, that are kept apart from the ordinary ones.
enum class Variant { GROUP, PICKER, FONT_PAGE1, MACRO_SLOT };

struct ExpectedItem {
    // Counted inside the panel's window, not on the screen: with the panel's top at 5, row 4 is
    // screen row 7.
    int row = 0;  // 0 ends the list
    const char* text = nullptr;
};

// A menu or picker with the one signature the tests call; group menus ignore `picker_result`.
using RunEntry = RowCode (*)(Console&, RowCode start_row, RowCode& picker_result);

struct ExpectedPanel {
    const char* name;
    // Only paints; moving the bar and choosing is left to `run`, which works on the panel already
    // on the screen.
    void (*draw)(Console&);
    RunEntry run;
    Variant variant;
    // Left column, then top row. The groups stand at {31, 5} and the value panels at {53, 5}, so
    // their bodies cover columns 32 to 50 and 54 to 72 and do not overlap.
    PanelPosition at;
    const char* title;  // nullptr for a value panel
    // Entries not written out are zeroed, which gives them row 0 and ends the list. A panel with
    // nine items fills the array and has no end mark.
    std::array<ExpectedItem, 9> items;
};

// The menu is a template argument, so each one gets a plain function of its own whose address fits
// RunEntry. The unnamed last parameter is never written, so the caller's variable keeps its old
// value after a group menu.
template <RowCode (*menu)(Console&, int16_t, RowCode)>
RowCode group_entry(Console& console, RowCode start_row, RowCode&) {
    return menu(console, ITEM_COLUMN, start_row);
}
// Here the picker receives the caller's variable by reference, while the row code comes back as
// the return value, as it does for a group menu.
template <RowCode (*picker)(Console&, int16_t, RowCode, RowCode&)>
RowCode pick_entry(Console& console, RowCode start_row, RowCode& picker_result) {
    return picker(console, ITEM_COLUMN, start_row, picker_result);
}

// In each item list the outer braces are the std::array, the next its inner array and the
// innermost the first item. Group panels start at row 4, below their title, and value panels at
// row 2. A label need not be unique, as RESERVED stands at rows 14 and 16 of the code pages, so
// the row is what identifies an item.
inline constexpr ExpectedPanel EXPECTED_PANELS[] = {
    {"COMMAND MENU",
     draw_command_menu_panel,
     group_entry<run_command_menu>,
     Variant::GROUP,
     {31, 5},
     "COMMAND MENU",
     {{{4, "EMULATION"}, {6, "RAM USAGE"}, {8, "GRAPHICS DIR."}}}},
    {"FONT MENU",
     draw_font_menu_panel,
     pick_entry<pick_font_page1>,
     Variant::FONT_PAGE1,
     {31, 5},
     "FONT MENU",
     {{{4, "TMS-ROMN"},
       {6, "SANSERIF"},
       {8, "COURIER"},
       {10, "PRESTIGE"},
       {12, "SCRIPT"},
       {14, "OCR-B"},
       {16, "OCR-A"},
       {18, "MORE FONTS"}}}},
    {"PRINT MENU",
     draw_print_menu_panel,
     group_entry<run_print_menu>,
     Variant::GROUP,
     {31, 5},
     "PRINT MENU",
     {{{4, "PRINT MODE"}, {6, "CHARACTER SET"}, {8, "CODE PAGE"}, {10, "INTL. SET"}}}},
    {"PAPER MENU",
     draw_paper_menu_panel,
     group_entry<run_paper_menu>,
     Variant::GROUP,
     {31, 5},
     "PAPER MENU",
     {{{4, "OPTIONAL ASF"}, {6, "PAPER-OUT"}, {8, "PRINT AREA"}}}},
    {"FORMS MENU",
     draw_forms_menu_panel,
     group_entry<run_forms_menu>,
     Variant::GROUP,
     {31, 5},
     "FORMS MENU",
     {{{4, "AUTO-LF"}, {6, "MULTI-PART"}, {8, "TEAR OFF"}, {10, "PAGE LENGTH"}}}},
    {"SAVE MENU",
     draw_save_menu_panel,
     group_entry<run_save_menu>,
     Variant::GROUP,
     {31, 5},
     "SAVE MENU",
     {{{4, "PROGRAM EDS"}, {6, "PROGRAM MACRO"}, {8, "LOAD MACRO"}}}},
    {"emulation",
     draw_emulation_panel,
     pick_entry<pick_emulation>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "STANDARD/EPSON"}, {4, "IBM"}}}},
    {"RAM usage",
     draw_ram_usage_panel,
     pick_entry<pick_ram_usage>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "BUFFER"}, {4, "DOWNLOAD"}}}},
    {"graphics direction",
     draw_graphics_dir_panel,
     pick_entry<pick_graphics_dir>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "BI-DIRECTIONAL"}, {4, "UNI-DIRECTIONAL"}}}},
    {"character set",
     draw_character_set_panel,
     pick_entry<pick_character_set>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "ITALICS /#1"}, {4, "GRAPHICS/#2"}}}},
    {"optional ASF",
     draw_optional_asf_panel,
     pick_entry<pick_optional_asf>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "INSTALLED"}, {4, "NOT INSTALLED"}}}},
    {"enabled/disabled",
     draw_enabled_disabled_panel,
     pick_entry<pick_enabled_disabled>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "ENABLED"}, {4, "DISABLED"}}}},
    {"print area",
     draw_print_area_panel,
     pick_entry<pick_print_area>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "TYPE A"}, {4, "TYPE B"}}}},
    {"print mode",
     draw_print_mode_panel,
     pick_entry<pick_print_mode>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "10 CPI DRAFT"}, {4, "10 CPI HS DRAFT"}, {6, "17 CPI DRAFT"}, {8, "10 CPI LQ"}}}},
    {"page length",
     draw_page_length_panel,
     pick_entry<pick_page_length>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "11 INCH"}, {4, "A4 SIZE"}, {6, "8 INCH"}, {8, "12 INCH"}}}},
    {"code page",
     draw_code_page_panel,
     pick_entry<pick_code_page>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "CODE PAGE #437"},
       {4, "CODE PAGE #850"},
       {6, "CODE PAGE #860"},
       {8, "CODE PAGE #861"},
       {10, "CODE PAGE #863"},
       {12, "CODE PAGE #865"},
       {14, "RESERVED"},
       {16, "RESERVED"}}}},
    {"international set",
     draw_intl_set_panel,
     pick_entry<pick_intl_set>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "U.S.A."},
       {4, "FRANCE"},
       {6, "GERMANY"},
       {8, "ENGLAND"},
       {10, "DENMARK I"},
       {12, "SWEDEN"},
       {14, "ITALY"},
       {16, "SPAIN I"}}}},
    {"more fonts",
     draw_more_fonts_panel,
     pick_entry<pick_font_page2>,
     Variant::PICKER,
     {53, 5},
     nullptr,
     {{{2, "ORATOR"},
       {4, "ORATOR-2"},
       {6, "TW-LIGHT"},
       {8, "LETTER-G"},
       {10, "BLIPPO"},
       {12, "HELVET"},
       {14, "OPTIMO"},
       {16, "CINEMA"},
       {18, "CODE 39"}}}},
    {"macro slot",
     draw_macro_slot_panel,
     pick_entry<pick_macro_slot>,
     Variant::MACRO_SLOT,
     {53, 5},
     nullptr,
     {{{2, "NONE    "},
       {4, "MACRO #1"},
       {6, "MACRO #2"},
       {8, "MACRO #3"},
       {10, "MACRO #4"},
       {12, "MACRO #5"},
       {14, "MACRO #6"},
       {16, "MACRO #7"},
       {18, "MACRO #8"}}}},
};

// Counts up to the first row 0 or the end of the array: 2 for emulation, 8 for FONT MENU, 9 for
// more fonts. The size has to be tested first, because a full list would otherwise be read past
// its last element.
inline int item_count(const ExpectedPanel& panel) {
    int n = 0;
    while (n < static_cast<int>(panel.items.size()) && panel.items[static_cast<std::size_t>(n)].row != 0) ++n;
    return n;
}
