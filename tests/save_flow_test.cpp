// SAVE as whole runs on the in-memory console over a temporary macro directory: PROGRAM MACRO, LOAD MACRO,
// their dialogs and the screen after each step, the mends for files that cannot be written or are damaged.
#include "macro/save_flow.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "support/macro_files.hpp"
#include "support/recording_port.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_device.hpp"
#include "ui/draw.hpp"
#include "ui/menu_loop.hpp"

namespace {

using Names = std::vector<std::string>;

// The 35 bytes a macro file holds while nothing has been loaded and the settings are at their
// defaults. The five image bytes sit at offsets 8, 14, 20, 26 and 32 and are all 00 here; the rest
// are fixed.
const char* const TEMPLATE_HEX =
    "1B 1A 09 1B 4D 57 01 01 00 1B 4D 57 01 00 00 1B 4D 57 01 03 00 1B 4D 57 01 02 00 1B 4D 57 01 05 00 1B "
    "40";

// Key codes for a whole run, with named points at which the screen is kept.
class Script {
  public:
    // Returning the script itself lets the steps be chained, so a run reads in the order the keys
    // are pressed.
    Script& key(int code) {
        keys_.push_back(code);
        return *this;
    }
    Script& down(int times = 1) { return extended(80, times); }
    Script& up(int times = 1) { return extended(72, times); }
    Script& left() { return extended(75, 1); }
    Script& enter() { return key(13); }
    Script& esc() { return key(27); }
    // An extended key is two codes, 0 and then the scan code, so down(2) adds four codes. Marks
    // and wait counts go by codes, not by key presses.
    Script& extended(int scan, int times) {
        for (int i = 0; i < times; ++i) key(0).key(scan);
        return *this;
    }
    // From the category menu's start on COMMAND MENU to the save menu.
    Script& save() { return down(5).enter(); }
    // In a slot picker: from slot row `from` to slot row `to`.
    Script& slot(RowCode from, RowCode to) {
        // Slot rows are two apart: slot(2, 8) is three presses down, slot(10, 2) four up. `from`
        // must be the row the picker really opens on, which is the slot chosen last time and not
        // always NONE.
        return to >= from ? down((to - from) / 2) : up((from - to) / 2);
    }
    // The screen as it is when the program waits for the next key.
    Script& mark(const std::string& name) {
        // The number of codes added so far is the position, so a mark matches the wait at which
        // exactly these codes have been read. A second mark with no key in between would replace
        // the first name.
        marks_[keys_.size()] = name;
        return *this;
    }

    const std::vector<int>& keys() const { return keys_; }
    const std::map<std::size_t, std::string>& marks() const { return marks_; }

  private:
    std::vector<int> keys_;
    std::map<std::size_t, std::string> marks_;
};

// What a run left behind: the screens at the marks, the file calls made up to each mark, the bells.
struct RunRecord {
    // Starts as FINISHED but is overwritten with what the program returns, so a test can tell an
    // ordinary end from one forced by input running out.
    RunEnd end = RunEnd::FINISHED;
    std::map<std::string, Screen> shots;
    // Running totals since the counter was last zero, not calls per step; compare two marks to see
    // what happened between them.
    std::map<std::string, int> calls;
    int bells = 0;
    int waits = 0;
    std::size_t keys_read = 0;

    const Screen& at(const std::string& name) const {
        // A screen to hand back by reference when the mark is unknown. It is static so that the
        // reference outlives the call; the failure is recorded and the test goes on with its other
        // checks.
        static const Screen none{};
        const auto found = shots.find(name);
        if (found != shots.end()) return found->second;
        ADD_FAILURE() << "the run never waited at " << name;
        return none;
    }
};

// The whole program from its start screen, over `macros`; `ops`, when given, is the one `macros` uses.
RunRecord run_script(const Script& script, MainState& state, PrinterPort& port, MacroStore& macros,
                     const FailingFileOps* ops = nullptr) {
    // The record is filled from two sides: the wait callback keeps screens while the program runs,
    // and the totals are copied from the device once it has returned.
    RunRecord record;
    ScriptedDevice device{script.keys()};
    // The callback holds references to the script, the record and the device, all of which live
    // until the run is over.
    device.on_wait([&](const Screen& screen) {
        const auto mark = script.marks().find(device.keys_read());
        // Waits without a mark are passed over, and the first screen kept under a name stays, even
        // if the program waits again at the same place.
        if (mark == script.marks().end() || record.shots.count(mark->second) != 0) return;
        record.shots[mark->second] = screen;
        // Without `ops` the count is 0 at every mark, so comparing calls only means something when
        // the store's own file operations are passed in.
        record.calls[mark->second] = ops != nullptr ? ops->calls : 0;
    });
    Console console{device};
    record.end = run_eds_setup(console, state, port, macros);
    record.bells = device.bells();
    record.waits = device.waits();
    record.keys_read = device.keys_read();
    return record;
}

// GoogleTest builds a new fixture for each test, but not for each pass of a loop inside one. Tests
// that loop therefore reset `state` or make their own directory, store and state.
class SaveFlow : public ::testing::Test {
  protected:
    // Passes the fixture's `ops` along, so the call counts belong to the same object the store
    // works through.
    RunRecord run(const Script& script) { return run_script(script, state, port, store, &ops); }
    std::string macro(int number) const { return dir.file("MACRO" + std::to_string(number) + ".ZBL"); }

    TempDirectory dir;
    FailingFileOps ops;
    // Declared after `dir` and `ops` because members are built in order of declaration and this
    // one takes both.
    DirectoryMacroStore store{dir.path(), ops};
    RecordingPort port;
    MainState state;
};

// Screen coordinates, counted from 1 with both corners included. Only the background is compared,
// so text in the area does not matter.
bool background_is(const Screen& screen, int left, int top, int right, int bottom, int colour) {
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (background_of(screen.at(column, row).attr) != colour) return false;
        }
    }
    return true;
}

// The cells differ nowhere in the columns given.
bool same_columns(const Screen& a, const Screen& b, int left, int right) {
    // Every row is compared, so one differing cell anywhere in the columns is enough to fail.
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = left; column <= right; ++column) {
            if (!(a.at(column, row) == b.at(column, row))) return false;
        }
    }
    return true;
}

void expect_bar(const Screen& screen, int item_column, RowCode row, const std::string& text,
                const std::string& where) {
    // A row code counts from the panel's frame, three rows below the screen's top: code 4, the
    // first slot, is screen row 7, and code 18 is row 21.
    EXPECT_EQ(text_at(screen, item_column, 3 + row, LABEL_WIDTH), highlight_label(text.c_str()).text)
        << where;
    // The colour is checked over the full label width, so a bar that covers only the letters fails
    // too.
    EXPECT_TRUE(area_is(screen, item_column, 3 + row, item_column + LABEL_WIDTH - 1, 3 + row, 0x0F))
        << where << ": the bar on row " << row << " is not white on black\n"
        << dump(screen);
}

// The SAVE MENU panel in the middle with its bar on `row`.
void expect_save_menu_bar(const Screen& screen, RowCode row, const std::string& text,
                          const std::string& where) {
    // The title tells the save menu apart from another panel that happens to have a bar on the
    // same row.
    EXPECT_EQ(text_at(screen, 34, 5, 9), "SAVE MENU") << where;
    expect_bar(screen, 34, row, text, where);
}

// The macro slot list in the right panel with its bar on `row`.
void expect_slot_bar(const Screen& screen, RowCode row, const std::string& where) {
    // The first and last slots must both be there, which shows that the list is drawn as a whole
    // and not just the line under the bar.
    EXPECT_EQ(text_at(screen, 56, 7, 8), "MACRO #1") << where;
    EXPECT_EQ(text_at(screen, 56, 21, 8), "MACRO #8") << where;
    // Row code 2 is NONE and has no macro number, so it must be handled before macro_number is
    // asked.
    expect_bar(screen, 56, row,
               row == MACRO_SLOT_NONE ? "NONE" : "MACRO #" + std::to_string(macro_number(row)), where);
}

// One run of text in a single colour. Positions count from 1 inside the dialog, so the same table
// works wherever the body is placed.
struct Text {
    int x, y;  // in the dialog body
    uint8_t attr;
    std::string text;
};

// Texts at window (x, y) of a dialog body whose top-left cell is screen (left, top).
void expect_texts(const Screen& screen, int left, int top, const std::vector<Text>& texts,
                  const std::string& where) {
    for (const Text& t : texts) {
        // Both systems count from 1, hence the minus one: window (5, 2) in a body at screen (51,
        // 8) is screen (55, 9).
        const int column = left + t.x - 1;
        const int row = top + t.y - 1;
        EXPECT_EQ(text_at(screen, column, row, static_cast<int>(t.text.size())), t.text)
            << where << " at screen (" << column << "," << row << ")\n"
            << dump(screen);
        // The attribute is checked cell by cell, blanks included, because text_at sees only the
        // characters.
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            const int at = column + static_cast<int>(i);
            EXPECT_EQ(attr_at(screen, at, row), t.attr)
                << where << ": \"" << t.text << "\" at screen (" << at << "," << row << ")";
        }
    }
}

// The box from window (2, 1) to (right, bottom) of a body whose top-left cell is screen (left, top).
void expect_box(const Screen& screen, int left, int top, int right, int bottom, uint8_t attr,
                const std::string& where) {
    // The frame leaves the body's first column free. For a body at (51, 8) with right 27 and
    // bottom 11, the corners are at columns 52 and 77 and rows 8 and 18.
    const int l = left + 1, t = top, r = left + right - 1, b = top + bottom - 1;
    EXPECT_TRUE(area_is(screen, l, t, l, t, attr, GLYPH_TOP_LEFT)) << where << "\n" << dump(screen);
    EXPECT_TRUE(area_is(screen, r, t, r, t, attr, GLYPH_TOP_RIGHT)) << where;
    EXPECT_TRUE(area_is(screen, l, b, l, b, attr, GLYPH_BOTTOM_LEFT)) << where;
    EXPECT_TRUE(area_is(screen, r, b, r, b, attr, GLYPH_BOTTOM_RIGHT)) << where;
    // The edges stop one cell short of the corners, which hold glyphs of their own.
    EXPECT_TRUE(area_is(screen, l + 1, t, r - 1, t, attr, GLYPH_HORIZONTAL)) << where;
    EXPECT_TRUE(area_is(screen, l + 1, b, r - 1, b, attr, GLYPH_HORIZONTAL)) << where;
    EXPECT_TRUE(area_is(screen, l, t + 1, l, b - 1, attr, GLYPH_VERTICAL)) << where;
    EXPECT_TRUE(area_is(screen, r, t + 1, r, b - 1, attr, GLYPH_VERTICAL)) << where;
}

// 24 cells fill the inside of the confirmation box exactly: it has sides at window columns 2 and
// 27, and the rule starts at column 3.
const std::string RULE_24(24, static_cast<char>(GLYPH_HORIZONTAL));

// The red confirmation over the slot list, white as the picker's bar left it.
void expect_confirmation(const Screen& screen, const std::vector<Text>& texts, const std::string& where) {
    // The body is 28 by 11 cells. Its shadow lies one column to the left and one row down, so it
    // starts at row 9 and ends at column 77.
    EXPECT_TRUE(background_is(screen, 51, 8, 78, 18, COLOUR_RED)) << where << "\n" << dump(screen);
    EXPECT_TRUE(background_is(screen, 50, 9, 50, 19, COLOUR_BLACK)) << where << ": shadow column";
    EXPECT_TRUE(background_is(screen, 50, 19, 77, 19, COLOUR_BLACK)) << where << ": shadow row";
    // 0x4F is white on red: the low half of the attribute is the text colour, the high half the
    // background.
    expect_box(screen, 51, 8, 27, 11, 0x4F, where);
    expect_texts(screen, 51, 8, texts, where);
}

// The number appears twice, in the heading and in the question, so a dialog that gets only one of
// them right still fails.
std::vector<Text> program_texts(int number) {
    const std::string n = std::to_string(number);
    return {{5, 2, 0x4F, "      MACRO  #" + n},    {3, 3, 0x4F, RULE_24},
            {4, 5, 0x4F, " Program EDS Settings"}, {4, 6, 0x4F, "     As MACRO #" + n},
            {4, 8, 0x4F, "   \"Esc\" - To Exit"},  {4, 9, 0x4F, " \"Enter\" - To Program"}};
}

// The blanks inside the texts are part of what is compared; they centre the lines and differ from
// those of the program dialog.
std::vector<Text> load_texts(int number) {
    const std::string n = std::to_string(number);
    return {{5, 2, 0x4F, "      MACRO  #" + n},
            {3, 3, 0x4F, RULE_24},
            {3, 5, 0x4F, " Load MACRO #" + n + " Settings"},
            {4, 8, 0x4F, "   \"Esc\" - To Exit"},
            {4, 9, 0x4F, "  \"Enter\" - To Load"}};
}

// The light grey notices: body 32,4 to 72,22, black box, shadow 31,5 to 71,23.
void expect_notice(const Screen& screen, const std::vector<Text>& texts, const std::string& where) {
    // The notice is wider than the confirmation and covers the middle panel, which is why the menu
    // has to be drawn again after it closes.
    EXPECT_TRUE(background_is(screen, 32, 4, 72, 22, COLOUR_LIGHT_GREY)) << where << ": body\n"
                                                                         << dump(screen);
    EXPECT_TRUE(background_is(screen, 31, 5, 31, 23, COLOUR_BLACK)) << where << ": shadow column";
    EXPECT_TRUE(background_is(screen, 31, 23, 71, 23, COLOUR_BLACK)) << where << ": shadow row";
    // 0x70 is black on light grey. In the text tables, 0x74 is the red heading and 0x7F white, on
    // the same grey.
    expect_box(screen, 32, 4, 40, 19, 0x70, where);
    expect_texts(screen, 32, 4, texts, where);
}

// Also expected for a directory or FIFO under the macro's name, not only when there is no such
// file.
const std::vector<Text> NO_MACRO_FILE_TEXTS{
    {6, 2, 0x74, "NO MACRO FILE DETECTED ON DISK"}, {4, 4, 0x70, "The selected macro was not detected"},
    {4, 5, 0x70, "on your diskette or directory."}, {4, 7, 0x7F, "Macro files should never be deleted"},
    {4, 8, 0x7F, "from your disk or directory."},   {4, 10, 0x70, "Please return to the MACRO MENU and"},
    {4, 11, 0x70, "re-program the deleted macro."}, {14, 18, 0x7F, "\"Esc\" - To Exit"},
};

// Shares its heading position, closing advice and Esc line with the missing-file notice; the
// heading and the lines on rows 4 to 7 tell the two apart.
const std::vector<Text> DAMAGED_TEXTS{
    {6, 2, 0x74, "MACRO FILE IS DAMAGED"},
    {4, 4, 0x70, "The selected macro file is shorter"},
    {4, 5, 0x70, "than a macro file must be."},
    {4, 7, 0x7F, "Its settings were not loaded."},
    {4, 10, 0x70, "Please return to the MACRO MENU and"},
    {4, 11, 0x70, "re-program the damaged macro."},
    {14, 18, 0x7F, "\"Esc\" - To Exit"},
};

// Only the line at window (4, 10) varies. It must hold the system's error text or the store's own
// reason in full, so callers give one short enough to fit.
std::vector<Text> not_saved_texts(const std::string& reason) {
    return {
        {6, 2, 0x74, "MACRO FILE NOT SAVED ON DISK"},
        {4, 4, 0x70, "The selected macro could not be"},
        {4, 5, 0x70, "saved on your diskette or directory."},
        {4, 7, 0x7F, "Any macro file saved before"},
        {4, 8, 0x7F, "under this number is left as it was."},
        {4, 10, 0x70, reason},
        {14, 18, 0x7F, "\"Esc\" - To Exit"},
    };
}

// After a notice: the dialog area blue, the SAVE MENU panel drawn afresh with its shadow, bar on `row`.
void expect_save_menu_back(const Screen& screen, RowCode row, const std::string& text,
                           const std::string& where) {
    expect_save_menu_bar(screen, row, text, where);
    // The notice reached column 72, well beyond the menu panel, which ends at column 50. What it
    // covered to the right must be blue again.
    EXPECT_TRUE(background_is(screen, 51, 4, 72, 23, COLOUR_BLUE)) << where << "\n" << dump(screen);
    // The shadow starts one row below the panel's top, so the cell beside the top row stays blue.
    EXPECT_TRUE(background_is(screen, 31, 4, 31, 4, COLOUR_BLUE)) << where;
    EXPECT_TRUE(background_is(screen, 31, 5, 31, 23, COLOUR_BLACK)) << where << ": the panel's shadow column";
    // The notice's shadow row ran to column 71 and the panel's ends at 49, so a leftover from the
    // notice would show in the blue check above.
    EXPECT_TRUE(background_is(screen, 31, 23, 49, 23, COLOUR_BLACK)) << where << ": the panel's shadow row";
    EXPECT_TRUE(background_is(screen, 49, 4, 50, 22, COLOUR_LIGHT_GREY)) << where << ": the panel's body";
    EXPECT_EQ(text_at(screen, 34, 9, 13), "PROGRAM MACRO") << where;
    EXPECT_EQ(text_at(screen, 34, 11, 10), "LOAD MACRO") << where;
}

// Needs at least 35 bytes, or the end iterator would lie outside the data. Callers use it only for
// files long enough to load.
Bytes first_35(const Bytes& bytes) {
    return Bytes(bytes.begin(), bytes.begin() + 35);
}

// Takes the five image bytes at steps of six from offset 8; the stream must have at least 33
// bytes.
EdsImage image_of(const Bytes& stream) {
    return {stream[8], stream[14], stream[20], stream[26], stream[32]};
}

// The simplest path through writing: nothing loaded, default settings, empty directory.
TEST_F(SaveFlow, FirstProgramMacroOnMacro3WritesTheTemplate) {
    Script script;
    // The bar starts on PROGRAM EDS, so one press down is PROGRAM MACRO. Row 8 is macro (8 - 2) /
    // 2 = 3. The first Enter there opens the confirmation, the second writes.
    script.save().down().enter().slot(2, 8).enter().mark("dialog").enter().mark("after");

    const RunRecord record = run(script);

    // The script has no "~", so the run ends when the program waits for a key after the last one.
    EXPECT_EQ(record.end, RunEnd::INPUT_CLOSED);
    EXPECT_EQ(hex(read_bytes(macro(3))), TEMPLATE_HEX);
    // The exact list of names also shows that no temporary file stays behind.
    EXPECT_EQ(dir.names(), Names{"MACRO3.ZBL"});
    EXPECT_EQ(state.settings[MACRO_TO_PROGRAM], 8);
    // The two pickers remember their slots separately; programming leaves the one for loading on
    // NONE.
    EXPECT_EQ(state.settings[MACRO_TO_LOAD], 2);
    EXPECT_EQ(record.bells, 0);
    expect_confirmation(record.at("dialog"), program_texts(3), "PROGRAM MACRO, MACRO #3");
    const Screen& after = record.at("after");
    expect_save_menu_bar(after, SAVE_PROGRAM_MACRO, "PROGRAM MACRO", "after Enter in the dialog");
    EXPECT_TRUE(background_is(after, 51, 4, 78, 23, COLOUR_BLUE)) << dump(after);
    // Column 50 was under the dialog's shadow, so it must have been given back to the menu's body.
    EXPECT_TRUE(background_is(after, 50, 4, 50, 22, COLOUR_LIGHT_GREY))
        << "the save menu's right body column";
}

TEST_F(SaveFlow, EverySlotRowGivesItsNumberInBothDialogsAndItsFileName) {
    for (RowCode row = 4; row <= 18; row += 2) {
        // Worked out here rather than taken from macro_number, so the expected names and texts do
        // not depend on the code under test: row 4 gives 1, row 18 gives 8.
        const int number = (row - 2) / 2;
        SCOPED_TRACE("slot row " + std::to_string(row));
        // A new directory for each row, so that the list of names can hold only the file this pass
        // wrote.
        TempDirectory slot_dir;
        DirectoryMacroStore slot_store{slot_dir.path()};
        MainState run_state;
        Script script;
        script.save().down().enter().slot(2, row).enter().mark("program").enter();
        // After programming, the bar is on PROGRAM MACRO and LOAD MACRO is one press down. Its
        // picker still opens on NONE, hence slot(2, row) again.
        script.down().enter().slot(2, row).enter().mark("load").enter().mark("loaded");

        const RunRecord record = run_script(script, run_state, port, slot_store);

        expect_confirmation(record.at("program"), program_texts(number), "PROGRAM MACRO");
        expect_confirmation(record.at("load"), load_texts(number), "LOAD MACRO");
        EXPECT_EQ(slot_dir.names(), Names{"MACRO" + std::to_string(number) + ".ZBL"});
        expect_save_menu_bar(record.at("loaded"), SAVE_LOAD_MACRO, "LOAD MACRO", "after the load");
        EXPECT_EQ(record.bells, 0);
    }
}

TEST_F(SaveFlow, LoadThenProgramUnderAnotherNumberWritesAnExactCopy) {
    // The shortest file that loads, one byte more, and a much longer one: bytes after the 35th
    // must not reach the copy.
    for (const std::size_t size : {35u, 36u, 100u}) {
        SCOPED_TRACE("MACRO2.ZBL of " + std::to_string(size) + " bytes");
        TempDirectory copy_dir;
        DirectoryMacroStore copy_store{copy_dir.path()};
        MainState run_state;
        const Bytes original = counting_bytes(size, 0x21);
        write_bytes(copy_dir.file("MACRO2.ZBL"), original);
        Script script;
        // Row 6 is MACRO #2, loaded first; row 12 is MACRO #5, written from the stream now in
        // memory without leaving the save menu.
        script.save().down(2).enter().slot(2, 6).enter().enter().mark("loaded");
        script.up().enter().slot(2, 12).enter().enter().mark("written");

        const RunRecord record = run_script(script, run_state, port, copy_store);

        EXPECT_EQ(hex(read_bytes(copy_dir.file("MACRO5.ZBL"))), hex(first_35(original)));
        EXPECT_EQ(hex(read_bytes(copy_dir.file("MACRO2.ZBL"))), hex(original)) << "the source is untouched";
        EXPECT_EQ(hex(bytes_of(run_state.command_stream)), hex(first_35(original)));
        EXPECT_EQ(run_state.eds_image, image_of(original));
        // Starting from the defaults and changing just the two slots makes the comparison catch
        // any other setting that loading might touch.
        Settings expected = DEFAULT_SETTINGS;
        expected[MACRO_TO_LOAD] = 6;
        expected[MACRO_TO_PROGRAM] = 12;
        EXPECT_EQ(run_state.settings, expected) << "loading leaves the settings alone";
        expect_save_menu_bar(record.at("loaded"), SAVE_LOAD_MACRO, "LOAD MACRO", "after the load");
        expect_save_menu_bar(record.at("written"), SAVE_PROGRAM_MACRO, "PROGRAM MACRO", "after the copy");
    }
}

TEST_F(SaveFlow, NoneGoesBackWithoutDialogOrFileAccessAndIsRememberedForNextTime) {
    struct Case {
        const char* item_text;
        RowCode item;
        SettingSlot slot;
        // What MACRO4.ZBL holds at the end: the template once it has been programmed, or null when
        // loading leaves the old bytes in place.
        const char* file_after;
    };
    const Bytes old = counting_bytes(35, 0x44);
    for (const Case& c : {Case{"PROGRAM MACRO", SAVE_PROGRAM_MACRO, MACRO_TO_PROGRAM, TEMPLATE_HEX},
                          Case{"LOAD MACRO", SAVE_LOAD_MACRO, MACRO_TO_LOAD, nullptr}}) {
        SCOPED_TRACE(c.item_text);
        TempDirectory none_dir;
        // No error is set on it; it serves only to count the file calls.
        FailingFileOps counting;
        DirectoryMacroStore none_store{none_dir.path(), counting};
        MainState run_state;
        write_bytes(none_dir.file("MACRO4.ZBL"), old);
        Script script;
        // MACRO #4 chosen and confirmed; then NONE from there; then the same picker once more.
        script.save().down((c.item - SAVE_PROGRAM_EDS) / 2).enter().slot(2, 10).enter().enter();
        // The picker now opens on row 10, so NONE is four presses up. The mark comes after the
        // confirmed action, so its file calls are already in the count.
        script.enter().mark("picker on MACRO #4").slot(10, 2).enter().mark("after NONE");
        script.enter().mark("picker again");

        const RunRecord record = run_script(script, run_state, port, none_store, &counting);

        // Equal totals at the two marks mean that moving to NONE and choosing it made no file call
        // at all.
        EXPECT_EQ(record.calls.at("after NONE"), record.calls.at("picker on MACRO #4"))
            << "NONE touches no file";
        EXPECT_EQ(run_state.settings[c.slot], MACRO_SLOT_NONE);
        EXPECT_EQ(record.bells, 0);
        expect_slot_bar(record.at("picker on MACRO #4"), 10, "the picker opens on the slot chosen before");
        const Screen& after = record.at("after NONE");
        expect_save_menu_bar(after, c.item, c.item_text, "after NONE");
        EXPECT_TRUE(background_is(after, 51, 4, 78, 23, COLOUR_BLUE)) << "no slot list, no dialog\n"
                                                                      << dump(after);
        expect_slot_bar(record.at("picker again"), MACRO_SLOT_NONE, "the picker opens on NONE");
        EXPECT_EQ(none_dir.names(), Names{"MACRO4.ZBL"});
        EXPECT_EQ(hex(read_bytes(none_dir.file("MACRO4.ZBL"))),
                  c.file_after != nullptr ? c.file_after : hex(old));
    }
}

TEST_F(SaveFlow, EscInAConfirmationBringsBackThePickerOnTheSlotJustChosen) {
    struct Case {
        const char* what;
        int moves;
        SettingSlot slot;
    };
    const Bytes old = counting_bytes(35, 0x66);
    for (const Case& c : {Case{"PROGRAM MACRO", 1, MACRO_TO_PROGRAM}, Case{"LOAD MACRO", 2, MACRO_TO_LOAD}}) {
        SCOPED_TRACE(c.what);
        TempDirectory esc_dir;
        DirectoryMacroStore esc_store{esc_dir.path()};
        MainState run_state;
        write_bytes(esc_dir.file("MACRO6.ZBL"), old);
        Script script;
        // Row 14 is MACRO #6, whose file exists, so a key wrongly taken for Enter would either
        // load it or overwrite it.
        script.save().down(c.moves).enter().slot(2, 14).enter().mark("dialog");
        // Only Enter and Esc count: not Left, Tab, a letter, "~", a code above 127, nor an extended key whose
        // scan code is 27 or 13.
        script.left().key(9).key('x').key(126).key(200).key(0).key(27).key(0).key(13).mark(
            "still the dialog");
        script.esc().mark("picker");

        const RunRecord record = run_script(script, run_state, port, esc_store);

        EXPECT_TRUE(same_columns(record.at("dialog"), record.at("still the dialog"), 1, 80))
            << "ignored keys changed the screen\n"
            << dump(record.at("still the dialog"));
        const Screen& picker = record.at("picker");
        expect_slot_bar(picker, 14, "after Esc");
        // These cells were the dialog's shadow column and belong to the menu panel.
        EXPECT_TRUE(background_is(picker, 50, 9, 50, 19, COLOUR_LIGHT_GREY))
            << "the save menu's body column back";
        // Columns 51 and 52 and those from 73 on lie beside the slot list, so red left there would
        // mean that only the list had been drawn over the dialog.
        EXPECT_TRUE(background_is(picker, 51, 8, 52, 19, COLOUR_BLUE)) << dump(picker);
        EXPECT_TRUE(background_is(picker, 73, 4, 78, 23, COLOUR_BLUE)) << dump(picker);
        EXPECT_EQ(run_state.settings[c.slot], 14) << "the slot is remembered though nothing was done";
        EXPECT_EQ(hex(bytes_of(run_state.command_stream)), TEMPLATE_HEX) << "nothing was loaded";
        EXPECT_EQ(esc_dir.names(), Names{"MACRO6.ZBL"});
        EXPECT_EQ(hex(read_bytes(esc_dir.file("MACRO6.ZBL"))), hex(old)) << "nothing was written";
    }
}

TEST_F(SaveFlow, TildeInASlotPickerEndsTheRunWithNoFileTouched) {
    write_bytes(macro(2), counting_bytes(35, 0x22));
    struct Case {
        const char* what;
        int moves;
        SettingSlot slot;
    };
    for (const Case& c : {Case{"PROGRAM MACRO", 1, MACRO_TO_PROGRAM}, Case{"LOAD MACRO", 2, MACRO_TO_LOAD}}) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by both passes, so the remembered slot and the call count must be
        // put back before each.
        state = MainState{};
        ops.calls = 0;
        Script script;
        script.save().down(c.moves).enter().slot(2, 6).key('~');
        // Taken right after "~" so that it counts that key but not the two Enters that follow. An
        // equal keys_read proves the program stopped there.
        const std::size_t tilde_read = script.keys().size();
        script.enter().enter();  // never read

        const RunRecord record = run(script);

        EXPECT_EQ(record.end, RunEnd::FINISHED);
        EXPECT_EQ(record.keys_read, tilde_read);
        EXPECT_EQ(ops.calls, 0);
        // The bar stood on MACRO #2, but without Enter that is no choice, so the setting stays on
        // NONE.
        EXPECT_EQ(state.settings[c.slot], MACRO_SLOT_NONE);
        EXPECT_EQ(hex(bytes_of(state.command_stream)), TEMPLATE_HEX);
        EXPECT_EQ(dir.names(), Names{"MACRO2.ZBL"});
        EXPECT_EQ(hex(read_bytes(macro(2))), hex(counting_bytes(35, 0x22)));
    }
}

// Two things come from a loaded file and live differently: the image lasts until the save menu is
// left, while the stream's fixed bytes stay in memory afterwards.
TEST_F(SaveFlow, ALoadedImageLastsUntilTheSaveMenuIsLeft) {
    const Bytes file = counting_bytes(35, 0x01);
    write_bytes(macro(1), file);
    Script script;
    // LOAD MACRO #1 and PROGRAM EDS on it; Left; SAVE again and PROGRAM EDS; then PROGRAM MACRO #7.
    script.save().down(2).enter().slot(2, 4).enter().enter();
    // From LOAD MACRO two up is PROGRAM EDS; the first Enter shows the preview, the second sends.
    // Left leaves the menu, and the next three Enters open SAVE, show the preview and send again.
    script.up(2).enter().enter().left().enter().enter().enter();
    script.down().enter().slot(2, 16).enter().enter();

    run(script);

    // Fatal, because the checks below index both attempts.
    ASSERT_EQ(port.attempts().size(), 2u);
    // PROGRAM EDS sends the template's fixed bytes with only the image taken from the file, while
    // PROGRAM MACRO keeps the file's fixed bytes. The loop builds both expectations side by side.
    Bytes sent_first = bytes_of(COMMAND_STREAM_TEMPLATE);
    Bytes kept = file;
    for (const std::size_t offset : {8u, 14u, 20u, 26u, 32u}) {
        sent_first[offset] = file[offset];
        kept[offset] = 0;
    }
    EXPECT_EQ(hex(port.attempts()[0]), hex(sent_first)) << "PROGRAM EDS on the loaded image";
    EXPECT_EQ(hex(port.attempts()[1]), TEMPLATE_HEX)
        << "the next SAVE takes the image from the settings again";
    EXPECT_EQ(state.eds_image, EdsImage{});
    EXPECT_EQ(hex(read_bytes(macro(7))), hex(kept))
        << "the loaded stream's fixed bytes with the settings' image";
}

TEST_F(SaveFlow, ProgramEdsResumesOnProgramEds) {
    Script script;
    // Two previews but one sending: the second is left with Esc.
    script.save().enter().enter().mark("sent").enter().esc().mark("after Esc");

    const RunRecord record = run(script);

    EXPECT_EQ(port.attempts().size(), 1u);
    expect_save_menu_bar(record.at("sent"), SAVE_PROGRAM_EDS, "PROGRAM EDS", "after sending");
    EXPECT_TRUE(background_is(record.at("sent"), 51, 4, 78, 23, COLOUR_BLUE)) << dump(record.at("sent"));
    expect_save_menu_bar(record.at("after Esc"), SAVE_PROGRAM_EDS, "PROGRAM EDS", "after Esc at the preview");
}

TEST_F(SaveFlow, AMissingMacroShowsItsDialogUntilEsc) {
    write_bytes(macro(4), counting_bytes(35));  // another number is no help
    // Counted before the run so that a descriptor left open by the failed load shows up at the
    // end.
    const auto fds = open_descriptors();
    Script script;
    script.save().mark("save menu").down(2).enter().slot(2, 4).enter().enter().mark("notice");
    // Enter, Left, a letter and "~" all leave the notice open; elsewhere "~" would end the run.
    script.enter().left().key('x').key(126).mark("still").esc().mark("back");

    const RunRecord record = run(script);

    const Screen& notice = record.at("notice");
    expect_notice(notice, NO_MACRO_FILE_TEXTS, "no macro file");
    // The notice's shadow starts at column 31, so the first 30 columns must be exactly as they
    // were before.
    EXPECT_TRUE(same_columns(notice, record.at("save menu"), 1, 30))
        << "the dialog stays right of the left panel";
    EXPECT_TRUE(same_columns(notice, record.at("still"), 1, 80)) << "only Esc closes the dialog";
    EXPECT_EQ(record.bells, 1);
    expect_save_menu_back(record.at("back"), SAVE_LOAD_MACRO, "LOAD MACRO", "after Esc");
    // The slot is remembered when it is chosen, before the file is looked for, so a failed load
    // does not undo it.
    EXPECT_EQ(state.settings[MACRO_TO_LOAD], 4);
    EXPECT_EQ(hex(bytes_of(state.command_stream)), TEMPLATE_HEX);
    EXPECT_EQ(state.eds_image, EdsImage{});
    EXPECT_EQ(open_descriptors(), fds);
}

TEST_F(SaveFlow, AShortFileIsRefusedAsDamagedAndALongerOneLoads) {
    struct Case {
        std::size_t size;
        bool damaged;
    };
    // The limit lies between 34 and 35 bytes. Longer files are accepted and the extra bytes
    // ignored.
    constexpr Case cases[] = {{0, true}, {1, true}, {34, true}, {35, false}, {36, false}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("MACRO1.ZBL of " + std::to_string(c.size) + " bytes");
        // Without this, a pass would start with the slot remembered from the one before, and
        // slot(2, 4) would move from the wrong row.
        state = MainState{};
        const Bytes content = counting_bytes(c.size, 0x81);
        write_bytes(macro(1), content);
        Script script;
        // One script serves both outcomes: Esc closes the notice if there is one. After a
        // successful load the last screen is not looked at.
        script.save().down(2).enter().slot(2, 4).enter().enter().mark("after Enter").esc().mark("after Esc");

        const RunRecord record = run(script);

        if (c.damaged) {
            expect_notice(record.at("after Enter"), DAMAGED_TEXTS, "damaged");
            EXPECT_EQ(record.bells, 1);
            expect_save_menu_back(record.at("after Esc"), SAVE_LOAD_MACRO, "LOAD MACRO", "after Esc");
            EXPECT_EQ(hex(bytes_of(state.command_stream)), TEMPLATE_HEX);
            EXPECT_EQ(state.eds_image, EdsImage{});
        } else {
            expect_save_menu_bar(record.at("after Enter"), SAVE_LOAD_MACRO, "LOAD MACRO", "loaded");
            EXPECT_EQ(record.bells, 0);
            EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(first_35(content)));
            EXPECT_EQ(state.eds_image, image_of(content));
        }
        EXPECT_EQ(hex(read_bytes(macro(1))), hex(content)) << "the file itself is left alone";
    }
}

TEST_F(SaveFlow, AMacroThatCannotBeWrittenGetsItsDialogAndTheOldOneIsKept) {
    struct Case {
        const char* what;
        // Sets the failure on otherwise working file operations, so each case breaks a single step
        // of the save.
        std::function<void(FailingFileOps&)> arrange;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full half-way",
         [](FailingFileOps& o) {
             o.write_error = ENOSPC;
             o.write_limit = 20;
         },
         "No space left on device"},
        {"flush fails", [](FailingFileOps& o) { o.fsync_error = EIO; }, "Input/output error"},
        {"rename fails", [](FailingFileOps& o) { o.rename_error = EACCES; }, "Permission denied"},
        {"directory not writable", [](FailingFileOps& o) { o.create_error = EACCES; }, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory fail_dir;
        FailingFileOps failing;
        c.arrange(failing);
        DirectoryMacroStore fail_store{fail_dir.path(), failing};
        MainState run_state;
        const Bytes old = counting_bytes(35, 0xB0);
        write_bytes(fail_dir.file("MACRO1.ZBL"), old);
        const auto fds = open_descriptors();
        Script script;
        script.save().down().enter().slot(2, 4).enter().enter().mark("notice");
        // The notice must swallow these three keys. After Esc the bar is on PROGRAM MACRO, so one
        // Enter is enough to reopen the picker.
        script.enter().key('q').left().mark("still").esc().mark("back").enter().mark("picker");

        const RunRecord record = run_script(script, run_state, port, fail_store);

        expect_notice(record.at("notice"), not_saved_texts(c.reason), "not saved");
        EXPECT_TRUE(same_columns(record.at("notice"), record.at("still"), 1, 80))
            << "only Esc closes the dialog";
        EXPECT_EQ(record.bells, 1);
        expect_save_menu_back(record.at("back"), SAVE_PROGRAM_MACRO, "PROGRAM MACRO", "after Esc");
        expect_slot_bar(record.at("picker"), 4, "PROGRAM MACRO again opens on the slot chosen");
        EXPECT_EQ(hex(read_bytes(fail_dir.file("MACRO1.ZBL"))), hex(old));
        // Whatever was created for the failed save must be gone again, so the old macro is the
        // only name left.
        EXPECT_EQ(fail_dir.names(), Names{"MACRO1.ZBL"});
        // Each failure strikes at a different step, and on every one of those paths the
        // descriptors must be closed.
        EXPECT_EQ(open_descriptors(), fds);
    }
}

TEST_F(SaveFlow, ADirectoryOrFifoNamedMacro1IsNeitherReadNorReplaced) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        // A plain function pointer is enough, since the lambdas capture nothing; they are needed
        // because S_ISDIR and S_ISFIFO are macros.
        bool (*still_there)(mode_t);
        const char* reason;
    };
    const Case cases[] = {
        {"directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; },
         [](mode_t m) { return S_ISDIR(m); }, "Is a directory"},
        {"FIFO", make_fifo, [](mode_t m) { return S_ISFIFO(m); }, "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory kind_dir;
        DirectoryMacroStore kind_store{kind_dir.path()};
        MainState run_state;
        const std::string path = kind_dir.file("MACRO1.ZBL");
        // Fatal, since without the directory or FIFO in place the run would test an ordinary
        // missing file.
        ASSERT_TRUE(c.make(path));
        Script script;
        // The same entry is tried both ways in one run: loading reports it as not detected,
        // programming gives the reason why it cannot be replaced.
        script.save().down(2).enter().slot(2, 4).enter().enter().mark("load notice").esc();
        script.up().enter().slot(2, 4).enter().enter().mark("program notice").esc().mark("back");

        // Opening a FIFO with nobody at its other end normally blocks, so the run goes through
        // this helper to keep the test from hanging.
        const RunRecord record =
            without_waiting_on(path, [&] { return run_script(script, run_state, port, kind_store); });

        EXPECT_EQ(record.end, RunEnd::INPUT_CLOSED);
        expect_notice(record.at("load notice"), NO_MACRO_FILE_TEXTS, "LOAD MACRO");
        expect_notice(record.at("program notice"), not_saved_texts(c.reason), "PROGRAM MACRO");
        expect_save_menu_back(record.at("back"), SAVE_PROGRAM_MACRO, "PROGRAM MACRO", "after Esc");
        EXPECT_EQ(record.bells, 2);
        struct stat info {};
        // lstat looks at the entry itself and does not follow a link, so something put in its
        // place would be noticed.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(c.still_there(info.st_mode));
        EXPECT_EQ(kind_dir.names(), Names{"MACRO1.ZBL"});
        EXPECT_EQ(hex(bytes_of(run_state.command_stream)), TEMPLATE_HEX);
    }
}

TEST_F(SaveFlow, AMacroCopiedFromADosDiskInLowerCaseIsLoaded) {
    const Bytes content = counting_bytes(35, 0x10);
    write_bytes(dir.file("macro3.zbl"), content);
    Script script;
    script.save().down(2).enter().slot(2, 8).enter().enter().mark("loaded");
    // Programs the same number it loaded, which leads to a second file beside the first. This
    // needs a file system that keeps upper and lower case apart.
    script.up().enter().slot(2, 8).enter().enter();

    const RunRecord record = run(script);

    EXPECT_EQ(record.bells, 0);
    expect_save_menu_bar(record.at("loaded"), SAVE_LOAD_MACRO, "LOAD MACRO", "after the load");
    EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(content));
    EXPECT_EQ(dir.names(), (Names{"MACRO3.ZBL", "macro3.zbl"})) << "writing uses the upper-case name";
    // The image loaded is still in force because the save menu was not left, so all 35 bytes come
    // out as they went in.
    EXPECT_EQ(hex(read_bytes(macro(3))), hex(content));
    EXPECT_EQ(hex(read_bytes(dir.file("macro3.zbl"))), hex(content));
}

// Input that ends anywhere in SAVE ends the run; no loop keeps waiting.
TEST_F(SaveFlow, InputClosedAnywhereEndsTheRun) {
    struct Case {
        const char* where;
        std::function<void(Script&)> keys;
    };
    // Each script stops at a different waiting place. Two of them stop after a lone 0, where the
    // program waits for the scan code.
    const Case cases[] = {
        {"save menu", [](Script& s) { s.save(); }},
        {"slot picker", [](Script& s) { s.save().down().enter(); }},
        {"between the codes of an arrow", [](Script& s) { s.save().down().enter().key(0); }},
        {"confirmation", [](Script& s) { s.save().down().enter().down().enter(); }},
        {"extended key in a confirmation", [](Script& s) { s.save().down().enter().down().enter().key(0); }},
        {"missing-file notice", [](Script& s) { s.save().down(2).enter().down(4).enter().enter(); }},
        {"damaged notice", [](Script& s) { s.save().down(2).enter().down().enter().enter(); }},
        {"not-saved notice", [](Script& s) { s.save().down().enter().down(2).enter().enter(); }},
        {"preview", [](Script& s) { s.save().enter(); }},
    };
    // MACRO #1 is too short to load and MACRO #2 is a directory that cannot be written over, which
    // leads to the damaged and not-saved notices; MACRO #4 does not exist.
    write_bytes(macro(1), counting_bytes(10));
    ::mkdir(macro(2).c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        state = MainState{};
        Script script;
        c.keys(script);

        const RunRecord record = run(script);

        EXPECT_EQ(record.end, RunEnd::INPUT_CLOSED);
        // One wait for each code and a single one more that finds the input closed. A loop that
        // went on asking would push the count higher.
        EXPECT_EQ(record.waits, static_cast<int>(script.keys().size()) + 1);
    }
}

TEST(MacroDialogs, TheNotSavedReasonIsCutToTheBoxAndShownAsText) {
    ScriptedDevice device;
    Console console{device};
    draw_macro_not_saved_dialog(console, "A reason far too long to fit between the sides of the box");
    // The reason starts at screen column 35 and the box side is at 71, which leaves 71 - 35 = 36
    // characters.
    EXPECT_EQ(text_at(console.screen(), 35, 13, 36), "A reason far too long to fit between");
    EXPECT_EQ(console.screen().at(71, 13).code, GLYPH_VERTICAL) << "the box side stays";

    draw_macro_not_saved_dialog(console, "bell\a and\nline\r");
    // Each control character becomes one question mark, giving 15 characters. The 21 blanks fill
    // the line to 36 and show that the longer reason drawn before is gone.
    EXPECT_EQ(text_at(console.screen(), 35, 13, 36), "bell? and?line?" + std::string(21, ' '));
    // One beep for each of the two dialogs; a bell character passed through from the reason would
    // make a third.
    EXPECT_EQ(device.bells(), 2) << "only the dialogs' own beeps";
}

TEST(MacroDialogs, NoticesLeaveBlackOnGreyInTheirBody) {
    const std::function<void(Console&)> drawers[] = {
        draw_no_macro_file_dialog, draw_damaged_macro_dialog,
        [](Console& c) { draw_macro_not_saved_dialog(c, "Input/output error"); }};
    for (const auto& draw : drawers) {
        ScriptedDevice device;
        Console console{device};
        // Colours unlike the expected ones, so the checks pass only if the dialog sets both
        // itself.
        console.set_text_colour(COLOUR_WHITE);
        console.set_background(COLOUR_RED);
        draw(console);
        EXPECT_EQ(console.text_colour(), COLOUR_BLACK);
        EXPECT_EQ(console.background(), COLOUR_LIGHT_GREY);
        // The window stays on the notice's body after drawing, so output that follows would be
        // placed relative to it.
        EXPECT_EQ(console.window(), (Window{32, 4, 72, 22}));
        EXPECT_EQ(device.bells(), 1);
    }
}

TEST(MacroDialogs, ConfirmationsTakeTheTextColourInForce) {
    // White gives the 0x4F seen in whole runs. Black shows that the text colour comes from the
    // caller and only the red background from the dialog.
    for (const int colour : {COLOUR_WHITE, COLOUR_BLACK}) {
        SCOPED_TRACE("text colour " + std::to_string(colour));
        for (const auto draw : {draw_program_macro_dialog, draw_load_macro_dialog}) {
            ScriptedDevice device;
            Console console{device};
            console.set_text_colour(colour);
            // Takes the row code, not the macro number: 18 is (18 - 2) / 2 = 8.
            draw(console, 18);
            const uint8_t attr = attribute_of(static_cast<uint8_t>(colour), COLOUR_RED);
            expect_box(console.screen(), 51, 8, 27, 11, attr, "box");
            EXPECT_EQ(text_at(console.screen(), 55, 9, 15), "      MACRO  #8");
            EXPECT_TRUE(area_is(console.screen(), 55, 9, 69, 9, attr));
            // Unlike the notices, a confirmation asks a question and makes no sound.
            EXPECT_EQ(device.bells(), 0);
        }
    }
}

}  // namespace
