// The menu loop shared by the category menu, the group menus and the value pickers.
#include "ui/menu_loop.hpp"

#include <cstdio>

namespace {

// These codes count as the start of a two-code key. run_menu handles Enter, Backspace, Esc and
// usually Tab before it asks.
constexpr bool is_control(int key) { return (key >= 0 && key <= 31) || key == 127; }

// Each row but the last selects its own label; any other value selects the last item's.
const char* text_for(const Menu& menu, RowCode row) {
    for (const MenuItem& item : menu.items) {
        if (item.row == row) return item.text;
    }
    return menu.items.back().text;
}

// Both states draw the same padded 15 characters, so the normal label wipes out the whole black
// bar, including the part beyond the text.
void draw_bar(Console& console, const Menu& menu, int16_t column, RowCode row, bool highlighted) {
    const HighlightLabel label = highlight_label(text_for(menu, row));
    if (highlighted) {
        draw_item_highlighted(console, column, row, label.text);
    } else {
        draw_item_normal(console, column, row, label.text);
    }
}

// Clearing comes before selecting, since it leaves its own window and blue behind. The commit does
// not depend on clearing, and GO_BACK leaves picker_result untouched.
RowCode leave_left(Console& console, const MenuRules& rules, RowCode row, RowCode* picker_result) {
    if (rules.clears_on_left) {
        clear_screen_area(console, rules.cleared, COLOUR_BLUE);
        select_panel(console, rules.back_to);
    }
    if (rules.left == LeftKey::COMMIT && picker_result != nullptr) *picker_result = row;
    return MENU_BACK;
}

}  // namespace

HighlightLabel highlight_label(const char* text) {
    HighlightLabel label{};
    // "IBM" gets 12 trailing blanks; text over 15 characters is cut by the buffer size.
    std::snprintf(label.text, sizeof label.text, "%-*s", LABEL_WIDTH, text);
    return label;
}

void draw_panel(Console& console, const Panel& panel) {
    draw_panel_box(console, panel.at);
    if (panel.title != nullptr) {
        write_at(console, 3, 2, COLOUR_RED, panel.title);
        console.set_text_colour(COLOUR_BLACK);
        console.move_cursor(3, 3);
        // This covers the single separator that draw_panel_box put on row 3.
        for (int i = 0; i < LABEL_WIDTH; ++i) console.write_text("%c", GLYPH_DOUBLE_HORIZONTAL);
    }
    console.set_text_colour(COLOUR_BLACK);
    for (const MenuItem& item : panel.items) {
        console.move_cursor(ITEM_COLUMN, item.row);
        console.write_text("%s", item.text);
    }
}

RowCode run_menu(Console& console, const Menu& menu, int16_t column, RowCode start_row, RowCode* picker_result) {
    const MenuRules& rules = menu.rules;
    const RowCode first = menu.items.front().row;
    const RowCode last = menu.items.back().row;
    // start_row must be a row of the table: steps of two from an odd row would never equal first
    // or last, so the bar would not wrap.
    RowCode row = start_row;
    draw_bar(console, menu, column, row, true);

    for (;;) {
        const int key = console.read_key();
        if (key == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
        if (rules.exit_key_ends && key == KEY_EXIT) return row;
        if (key == KEY_ENTER) {
            if (rules.enter_chooses) return row;
            if (rules.enter_commits) return leave_left(console, rules, row, picker_result);
            if (rules.opens_next_page != 0 && row == rules.opens_next_page) return row;
            // Enter is itself a control code; falling through would swallow the next key as its
            // scan code. On the first font page it does nothing except on the next-page row.
            continue;
        }
        // Also control codes, skipped here so that the key after Esc is not lost as a scan code.
        if (key == KEY_BACKSPACE || key == KEY_ESC || (key == KEY_TAB && !rules.tab_is_control)) continue;
        if (!is_control(key)) continue;  // printable, or 128-255: no second code is read

        // Down arrives as 0 and then 80; a lone 80 is the letter P and was dropped above.
        const int scan = console.read_key();
        if (scan == KEY_INPUT_CLOSED) return KEY_INPUT_CLOSED;
        switch (scan) {
            case SCAN_DOWN:
            case SCAN_UP: {
                // The old row is restored before row changes, as draw_bar needs its number to find
                // the label.
                draw_bar(console, menu, column, row, false);
                if (scan == SCAN_DOWN) {
                    row = row == last ? first : static_cast<RowCode>(row + 2);
                } else {
                    row = row == first ? last : static_cast<RowCode>(row - 2);
                }
                draw_bar(console, menu, column, row, true);
                break;
            }
            case SCAN_RIGHT:
                if (rules.right_chooses) return row;
                if (rules.opens_next_page != 0 && row == rules.opens_next_page) return row;
                break;
            case SCAN_LEFT:
                // Going back and committing both return MENU_BACK; a commit shows just in
                // picker_result.
                if (rules.left != LeftKey::IGNORED) return leave_left(console, rules, row, picker_result);
                break;
            default:
                break;
        }
    }
}
