// The paths through which the sixteen printer settings are edited: four group paths driven by one
// table, and the font path with its two pages.
#include "core/edit_paths.hpp"

#include <cstdint>

#include "ui/draw.hpp"
#include "ui/menus.hpp"
#include "ui/panels.hpp"

namespace {

using DrawPanel = void (*)(Console&);
using RunGroupMenu = RowCode (*)(Console&, int16_t, RowCode);
using Pick = RowCode (*)(Console&, int16_t, RowCode, RowCode&);

// One row per group item: which category and group menu it sits in, and what it opens and edits.
struct GroupItem {
    RowCode category;
    DrawPanel group_panel;
    RunGroupMenu group_menu;
    RowCode item;
    DrawPanel value_panel;
    Pick picker;
    SettingSlot slot;
};

constexpr GroupItem GROUP_ITEMS[] = {
    {4, draw_command_menu_panel, run_command_menu, 4, draw_emulation_panel, pick_emulation, EMULATION},
    {4, draw_command_menu_panel, run_command_menu, 6, draw_ram_usage_panel, pick_ram_usage, RAM_USAGE},
    {4, draw_command_menu_panel, run_command_menu, 8, draw_graphics_dir_panel, pick_graphics_dir,
     GRAPHICS_DIR},
    {8, draw_print_menu_panel, run_print_menu, 4, draw_print_mode_panel, pick_print_mode, PRINT_MODE},
    {8, draw_print_menu_panel, run_print_menu, 6, draw_character_set_panel, pick_character_set,
     CHARACTER_SET},
    {8, draw_print_menu_panel, run_print_menu, 8, draw_code_page_panel, pick_code_page, CODE_PAGE},
    {8, draw_print_menu_panel, run_print_menu, 10, draw_intl_set_panel, pick_intl_set, INTL_SET},
    {10, draw_paper_menu_panel, run_paper_menu, 4, draw_optional_asf_panel, pick_optional_asf, OPTIONAL_ASF},
    {10, draw_paper_menu_panel, run_paper_menu, 6, draw_enabled_disabled_panel, pick_enabled_disabled,
     PAPER_OUT},
    {10, draw_paper_menu_panel, run_paper_menu, 8, draw_print_area_panel, pick_print_area, PRINT_AREA},
    // The four ENABLED/DISABLED settings share a panel and a picker; only the slot tells them apart.
    {12, draw_forms_menu_panel, run_forms_menu, 4, draw_enabled_disabled_panel, pick_enabled_disabled,
     AUTO_LF},
    {12, draw_forms_menu_panel, run_forms_menu, 6, draw_enabled_disabled_panel, pick_enabled_disabled,
     MULTI_PART},
    {12, draw_forms_menu_panel, run_forms_menu, 8, draw_enabled_disabled_panel, pick_enabled_disabled,
     TEAR_OFF},
    {12, draw_forms_menu_panel, run_forms_menu, 10, draw_page_length_panel, pick_page_length, PAGE_LENGTH},
};

const GroupItem* find_item(RowCode category, RowCode item) {
    for (const GroupItem& entry : GROUP_ITEMS) {
        if (entry.category == category && entry.item == item) return &entry;
    }
    return nullptr;
}

const GroupItem* find_category(RowCode category) {
    for (const GroupItem& entry : GROUP_ITEMS) {
        if (entry.category == category) return &entry;
    }
    return nullptr;
}

// Pickers take the slot's byte as an unsigned row.
RowCode slot_row(const Settings& settings, SettingSlot slot) {
    return static_cast<RowCode>(settings[slot]);
}

void commit(Settings& settings, SettingSlot slot, RowCode picker_result) {
    settings[slot] = static_cast<uint8_t>(picker_result & 0xFF);
}

}  // namespace

RowCode run_group_path(Console& console, MainState& state, RowCode category_row) {
    const GroupItem* group = find_category(category_row);
    if (group == nullptr) return MENU_BACK;  // not a group category: nothing to show

    group->group_panel(console);
    state.highlighted_row = 4;
    RowCode picker_result = 0;
    for (;;) {
        const RowCode chosen = group->group_menu(console, ITEM_COLUMN, state.highlighted_row);
        if (chosen == MENU_BACK) return MENU_BACK;
        const GroupItem* item = find_item(category_row, chosen);
        if (item == nullptr) return chosen;

        item->value_panel(console);
        const RowCode picked =
            item->picker(console, ITEM_COLUMN, slot_row(state.settings, item->slot), picker_result);
        if (picked != MENU_BACK) return picked;  // "~": the slot keeps its value and the run ends
        commit(state.settings, item->slot, picker_result);
        state.highlighted_row = chosen;
    }
}

RowCode run_font_path(Console& console, MainState& state) {
    draw_font_menu_panel(console);
    RowCode picker_result = 0;
    for (;;) {
        const RowCode page1 =
            pick_font_page1(console, ITEM_COLUMN, slot_row(state.settings, FONT_PAGE1), picker_result);
        if (page1 == MORE_FONTS_ROW) {
            draw_more_fonts_panel(console);
            const RowCode page2 =
                pick_font_page2(console, ITEM_COLUMN, slot_row(state.settings, FONT_PAGE2), picker_result);
            if (page2 != MENU_BACK) return page2;
            // A font from the second page is chosen by "MORE FONTS" standing on the first.
            state.settings[FONT_PAGE1] = MORE_FONTS_ROW;
            commit(state.settings, FONT_PAGE2, picker_result);
            continue;
        }
        if (page1 == MENU_BACK) {
            commit(state.settings, FONT_PAGE1, picker_result);
            return MENU_BACK;
        }
        return page1;
    }
}
