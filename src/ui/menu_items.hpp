// The group panels and value panels as data: one table per panel, read by its drawer and by the menu
// or picker that runs on it, so each text is written once.
#pragma once

#include "ui/menu_loop.hpp"

// Group panels, in the middle column; titled, so their items start on row 4.
inline constexpr MenuItem COMMAND_MENU_ITEMS[] = {{4, "EMULATION"}, {6, "RAM USAGE"}, {8, "GRAPHICS DIR."}};
// Down from row 16 goes to 18 and wraps just at the last entry's row, so MORE_FONTS_ROW has to be
// 18. FONT_PAGE1_RULES makes Enter or Right return that row to open the next page.
inline constexpr MenuItem FONT_MENU_ITEMS[] = {
    {4, "TMS-ROMN"}, {6, "SANSERIF"}, {8, "COURIER"}, {10, "PRESTIGE"},
    {12, "SCRIPT"},  {14, "OCR-B"},   {16, "OCR-A"},  {MORE_FONTS_ROW, "MORE FONTS"},
};
// Rows must rise by two without gaps, because run_menu computes the next row instead of looking it
// up. Here Down from 10 wraps to 4.
inline constexpr MenuItem PRINT_MENU_ITEMS[] = {
    {4, "PRINT MODE"}, {6, "CHARACTER SET"}, {8, "CODE PAGE"}, {10, "INTL. SET"}};
inline constexpr MenuItem PAPER_MENU_ITEMS[] = {{4, "OPTIONAL ASF"}, {6, "PAPER-OUT"}, {8, "PRINT AREA"}};
inline constexpr MenuItem FORMS_MENU_ITEMS[] = {
    {4, "AUTO-LF"}, {6, "MULTI-PART"}, {8, "TEAR OFF"}, {10, "PAGE LENGTH"}};
// A fourth item would go on row 10 at the end of the table; the wrap follows the last entry by
// itself.
inline constexpr MenuItem SAVE_MENU_ITEMS[] = {{4, "PROGRAM EDS"}, {6, "PROGRAM MACRO"}, {8, "LOAD MACRO"}};

// Value panels, in the right column; untitled, so their items start on row 2.
inline constexpr MenuItem EMULATION_ITEMS[] = {{2, "STANDARD/EPSON"}, {4, "IBM"}};
// With two items Up and Down do the same: from 2 both lead to 4, and from 4 both lead to 2.
inline constexpr MenuItem RAM_USAGE_ITEMS[] = {{2, "BUFFER"}, {4, "DOWNLOAD"}};
// The second label is exactly 15 characters, the full LABEL_WIDTH; a longer one would lose its end
// when the bar is drawn.
inline constexpr MenuItem GRAPHICS_DIR_ITEMS[] = {{2, "BI-DIRECTIONAL"}, {4, "UNI-DIRECTIONAL"}};
// The blank before the first slash lines it up with the slash below.
inline constexpr MenuItem CHARACTER_SET_ITEMS[] = {{2, "ITALICS /#1"}, {4, "GRAPHICS/#2"}};
inline constexpr MenuItem OPTIONAL_ASF_ITEMS[] = {{2, "INSTALLED"}, {4, "NOT INSTALLED"}};
// One table for any on/off choice: row 2 is enabled and row 4 disabled, so a change here reaches
// each panel built on it.
inline constexpr MenuItem ENABLED_DISABLED_ITEMS[] = {{2, "ENABLED"}, {4, "DISABLED"}};
inline constexpr MenuItem PRINT_AREA_ITEMS[] = {{2, "TYPE A"}, {4, "TYPE B"}};
// A picker commits the row, not an index: "17 CPI DRAFT" yields 6. Moving an item to another row
// therefore changes the value that its choice stores.
inline constexpr MenuItem PRINT_MODE_ITEMS[] = {
    {2, "10 CPI DRAFT"}, {4, "10 CPI HS DRAFT"}, {6, "17 CPI DRAFT"}, {8, "10 CPI LQ"}};
inline constexpr MenuItem PAGE_LENGTH_ITEMS[] = {
    {2, "11 INCH"}, {4, "A4 SIZE"}, {6, "8 INCH"}, {8, "12 INCH"}};
// Rows 14 and 16 read alike but are two different values.
inline constexpr MenuItem CODE_PAGE_ITEMS[] = {
    {2, "CODE PAGE #437"},  {4, "CODE PAGE #850"},  {6, "CODE PAGE #860"}, {8, "CODE PAGE #861"},
    {10, "CODE PAGE #863"}, {12, "CODE PAGE #865"}, {14, "RESERVED"},      {16, "RESERVED"},
};
inline constexpr MenuItem INTL_SET_ITEMS[] = {
    {2, "U.S.A."},     {4, "FRANCE"},  {6, "GERMANY"}, {8, "ENGLAND"},
    {10, "DENMARK I"}, {12, "SWEDEN"}, {14, "ITALY"},  {16, "SPAIN I"},
};
// Row 18 is the last one inside the box, whose bottom edge is on 19. An item on row 20 would lie
// outside the window, where move_cursor ignores the request.
inline constexpr MenuItem MORE_FONTS_ITEMS[] = {
    {2, "ORATOR"},  {4, "ORATOR-2"}, {6, "TW-LIGHT"}, {8, "LETTER-G"}, {10, "BLIPPO"},
    {12, "HELVET"}, {14, "OPTIMO"},  {16, "CINEMA"},  {18, "CODE 39"},
};
// "NONE" is padded to the width of the macro names.
inline constexpr MenuItem MACRO_SLOT_ITEMS[] = {
    {2, "NONE    "},  {4, "MACRO #1"},  {6, "MACRO #2"},  {8, "MACRO #3"},  {10, "MACRO #4"},
    {12, "MACRO #5"}, {14, "MACRO #6"}, {16, "MACRO #7"}, {18, "MACRO #8"},
};

// A Panel holds a span, not a copy, so it relies on the table's static lifetime. The title takes
// row 2 and the double line row 3, which is why these items begin on 4.
inline constexpr Panel COMMAND_MENU_PANEL{MIDDLE_PANEL, "COMMAND MENU", COMMAND_MENU_ITEMS};
inline constexpr Panel FONT_MENU_PANEL{MIDDLE_PANEL, "FONT MENU", FONT_MENU_ITEMS};
inline constexpr Panel PRINT_MENU_PANEL{MIDDLE_PANEL, "PRINT MENU", PRINT_MENU_ITEMS};
inline constexpr Panel PAPER_MENU_PANEL{MIDDLE_PANEL, "PAPER MENU", PAPER_MENU_ITEMS};
inline constexpr Panel FORMS_MENU_PANEL{MIDDLE_PANEL, "FORMS MENU", FORMS_MENU_ITEMS};
inline constexpr Panel SAVE_MENU_PANEL{MIDDLE_PANEL, "SAVE MENU", SAVE_MENU_ITEMS};

// A null title makes draw_panel skip the heading and its line, freeing row 2 for the first item.
// With its shadow the panel fills columns 53-72 and rows 4-23, the very area PICKER_RULES clears.
inline constexpr Panel EMULATION_PANEL{RIGHT_PANEL, nullptr, EMULATION_ITEMS};
inline constexpr Panel RAM_USAGE_PANEL{RIGHT_PANEL, nullptr, RAM_USAGE_ITEMS};
inline constexpr Panel GRAPHICS_DIR_PANEL{RIGHT_PANEL, nullptr, GRAPHICS_DIR_ITEMS};
inline constexpr Panel CHARACTER_SET_PANEL{RIGHT_PANEL, nullptr, CHARACTER_SET_ITEMS};
inline constexpr Panel OPTIONAL_ASF_PANEL{RIGHT_PANEL, nullptr, OPTIONAL_ASF_ITEMS};
inline constexpr Panel ENABLED_DISABLED_PANEL{RIGHT_PANEL, nullptr, ENABLED_DISABLED_ITEMS};
inline constexpr Panel PRINT_AREA_PANEL{RIGHT_PANEL, nullptr, PRINT_AREA_ITEMS};
inline constexpr Panel PRINT_MODE_PANEL{RIGHT_PANEL, nullptr, PRINT_MODE_ITEMS};
inline constexpr Panel PAGE_LENGTH_PANEL{RIGHT_PANEL, nullptr, PAGE_LENGTH_ITEMS};
inline constexpr Panel CODE_PAGE_PANEL{RIGHT_PANEL, nullptr, CODE_PAGE_ITEMS};
inline constexpr Panel INTL_SET_PANEL{RIGHT_PANEL, nullptr, INTL_SET_ITEMS};
// The second font page stands in the right column, so it does not draw over the first page in the
// middle one.
inline constexpr Panel MORE_FONTS_PANEL{RIGHT_PANEL, nullptr, MORE_FONTS_ITEMS};
inline constexpr Panel MACRO_SLOT_PANEL{RIGHT_PANEL, nullptr, MACRO_SLOT_ITEMS};
