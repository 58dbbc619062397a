// The macro files on disk: numbers and names, exact bytes, safe replacement under failures,
// file kinds that are never opened, short and long files, and names copied from DOS disks.
#include "macro/macro_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "macro/macro_store.hpp"
#include "support/macro_files.hpp"

namespace {

using Names = std::vector<std::string>;

// One slot row with the number expected from it and the file name expected from that number.
struct NumberCase {
    RowCode slot_row;
    int number;
    const char* file_name;
};

// Even rows 4 to 18 give (row - 2) / 2, so row 4 gives 1 and row 18 gives 8. The remaining rows,
// whether odd, negative, too large or MENU_BACK, fall to 8: row 5 is not rounded to a neighbour,
// and row 2 does not give 0.
constexpr NumberCase NUMBER_CASES[] = {
    {4, 1, "MACRO1.ZBL"},  {6, 2, "MACRO2.ZBL"},  {8, 3, "MACRO3.ZBL"},         {10, 4, "MACRO4.ZBL"},
    {12, 5, "MACRO5.ZBL"}, {14, 6, "MACRO6.ZBL"}, {16, 7, "MACRO7.ZBL"},        {18, 8, "MACRO8.ZBL"},
    {2, 8, "MACRO8.ZBL"},  {5, 8, "MACRO8.ZBL"},  {20, 8, "MACRO8.ZBL"},        {0, 8, "MACRO8.ZBL"},
    {-4, 8, "MACRO8.ZBL"}, {17, 8, "MACRO8.ZBL"}, {MENU_BACK, 8, "MACRO8.ZBL"},
};

TEST(MacroNumber, SlotRowsGiveTheNumberAndTheUpperCaseFileName) {
    const DirectoryMacroStore store{"/some/dir"};
    for (const NumberCase& c : NUMBER_CASES) {
        // The computed number, not the expected one, is passed on to the name and the path, so the
        // three checks cover the whole chain from row to path.
        const int number = macro_number(c.slot_row);
        EXPECT_EQ(number, c.number) << "slot row " << c.slot_row;
        EXPECT_EQ(macro_file_name(number), c.file_name) << "slot row " << c.slot_row;
        EXPECT_EQ(store.path_of(number), std::string("/some/dir/") + c.file_name)
            << "slot row " << c.slot_row;
    }
    EXPECT_EQ(DirectoryMacroStore{"."}.path_of(3), "./MACRO3.ZBL");
    // A directory that already ends in a slash must not get a second one; the cases above cover a
    // directory without it.
    EXPECT_EQ(DirectoryMacroStore{"/tmp/"}.path_of(5), "/tmp/MACRO5.ZBL");
}

// The input must hold at least as many bytes as a CommandStream, since copy_n does not check the
// length of its source. A longer input is cut to the stream's size.
CommandStream stream_of(const Bytes& bytes) {
    CommandStream stream{};
    std::copy_n(bytes.begin(), stream.size(), stream.begin());
    return stream;
}

// Uses lstat, so a symbolic link reports its own type and not that of its target; the link test
// depends on this. The result keeps the file type bits, and 0 stands for a path that cannot be
// examined.
mode_t mode_of(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(WriteStreamFile, NewFileHoldsExactlyTheStreamWithTheUsualPermissions) {
    TempDirectory dir;
    const CommandStream stream = stream_of(counting_bytes(35));
    // The descriptors are noted just before the call and compared after it, so a descriptor left
    // open by the write shows up as a difference.
    const auto fds = open_descriptors();

    const WriteResult result = write_stream_file(dir.file("MACRO1.ZBL"), stream);

    EXPECT_TRUE(result.saved) << result.reason;
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(hex(read_bytes(dir.file("MACRO1.ZBL"))), hex(bytes_of(stream)));
    // Comparing the whole directory listing also catches a temporary file left beside the macro.
    EXPECT_EQ(dir.names(), Names{"MACRO1.ZBL"});
    // umask can only be read by setting it, so a value is put in and the old one restored at once.
    // With a mask of 022 the new file must have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(mode_of(dir.file("MACRO1.ZBL")) & 07777, static_cast<mode_t>(0666 & ~mask));
    EXPECT_EQ(open_descriptors(), fds);
}

TEST(WriteStreamFile, ReplacesAnOldFileAndKeepsItsPermissions) {
    TempDirectory dir;
    const std::string path = dir.file("MACRO2.ZBL");
    // The old file is longer than the stream, so overwriting it without truncation would leave 65
    // old bytes at the end and fail the comparison.
    write_bytes(path, counting_bytes(100, 0x80));
    // With the common mask of 022 a new file would get 0644, so 0640 afterwards shows that the
    // mode was carried over from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const CommandStream stream = stream_of(counting_bytes(35, 0x01));

    const WriteResult result = write_stream_file(path, stream);

    EXPECT_TRUE(result.saved) << result.reason;
    EXPECT_EQ(hex(read_bytes(path)), hex(bytes_of(stream)));
    EXPECT_EQ(mode_of(path) & 07777, 0640u);
    EXPECT_EQ(dir.names(), Names{"MACRO2.ZBL"});
}

TEST(WriteStreamFile, ASymbolicLinkIsReplacedAndItsTargetLeftAlone) {
    TempDirectory dir;
    const Bytes target_bytes = counting_bytes(35, 0x90);
    write_bytes(dir.file("shared.zbl"), target_bytes);
    // The link target is relative, so it is resolved from the directory that holds the link and
    // points at the file written just above.
    ASSERT_EQ(::symlink("shared.zbl", dir.file("MACRO4.ZBL").c_str()), 0);
    const CommandStream stream = stream_of(counting_bytes(35, 0x10));

    EXPECT_TRUE(write_stream_file(dir.file("MACRO4.ZBL"), stream).saved);

    // This holds only if the link itself is gone: mode_of does not follow links, so a link that
    // was written through would still report its own type here.
    EXPECT_TRUE(S_ISREG(mode_of(dir.file("MACRO4.ZBL"))));
    EXPECT_EQ(hex(read_bytes(dir.file("MACRO4.ZBL"))), hex(bytes_of(stream)));
    EXPECT_EQ(hex(read_bytes(dir.file("shared.zbl"))), hex(target_bytes));
}

// A failure to inject, with the message that must come back. The text in `what` serves both as the
// trace message and as the source of the generated test name, so it must stay unique.
struct WriteFailureCase {
    const char* what;
    std::function<void(FailingFileOps&)> arrange;
    const char* reason;
};

// GoogleTest finds this overload through the namespace of WriteFailureCase and prints the
// description; without it the parameter would appear as a dump of raw bytes.
void PrintTo(const WriteFailureCase& c, std::ostream* out) {
    *out << c.what;
}

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

// Whatever step fails, the old macro (or its absence) is exactly as before, nothing else is left in the
// directory, no descriptor stays open, and the reason is the system's.
TEST_P(WriteFailure, LeavesTheOldMacroAndNoTemporaryFile) {
    const WriteFailureCase& c = GetParam();
    // Each failure runs twice because the two starting points need different outcomes: an existing
    // macro must keep its bytes, and a missing one must not come into being.
    for (const bool old_present : {true, false}) {
        SCOPED_TRACE(std::string(c.what) + (old_present ? ", over an old macro" : ", no old macro"));
        TempDirectory dir;
        const std::string path = dir.file("MACRO1.ZBL");
        const Bytes old = counting_bytes(35, 0xA0);
        if (old_present) write_bytes(path, old);
        // A new object for each round keeps the faults set for one round out of the other.
        FailingFileOps ops;
        c.arrange(ops);
        const auto fds = open_descriptors();

        // The new content is built from another value than the old, so even a partly overwritten
        // macro would differ from `old`.
        const WriteResult result = write_stream_file(path, stream_of(counting_bytes(35, 0x01)), ops);

        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(dir.names(), old_present ? Names{"MACRO1.ZBL"} : Names{});
        if (old_present) {
            EXPECT_EQ(hex(read_bytes(path)), hex(old));
        }
        EXPECT_EQ(open_descriptors(), fds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, WriteFailure,
    testing::Values(WriteFailureCase{"directory not writable",
                                     [](FailingFileOps& o) { o.create_error = EACCES; }, "Permission denied"},
                    WriteFailureCase{"read-only file system",
                                     [](FailingFileOps& o) { o.create_error = EROFS; },
                                     "Read-only file system"},
                    WriteFailureCase{"disk full at the first byte",
                                     [](FailingFileOps& o) {
                                         o.write_error = ENOSPC;
                                         // With a limit of 0 no byte gets through, so the failure
                                         // comes when the new file exists but is still empty.
                                         o.write_limit = 0;
                                     },
                                     "No space left on device"},
                    WriteFailureCase{"disk full half-way",
                                     [](FailingFileOps& o) {
                                         o.write_error = ENOSPC;
                                         // 17 of the 35 bytes get through, so a partly written
                                         // file has to be cleaned up.
                                         o.write_limit = 17;
                                     },
                                     "No space left on device"},
                    WriteFailureCase{"quota reached at the last byte",
                                     [](FailingFileOps& o) {
                                         o.write_error = EDQUOT;
                                         // 34 of the 35 bytes get through. A writer that checked
                                         // only that some bytes were accepted would take this for
                                         // success.
                                         o.write_limit = 34;
                                     },
                                     "Disk quota exceeded"},
                    WriteFailureCase{"flush to disk fails", [](FailingFileOps& o) { o.fsync_error = EIO; },
                                     "Input/output error"},
                    WriteFailureCase{"close reports a deferred error",
                                     [](FailingFileOps& o) { o.close_error = ENOSPC; },
                                     "No space left on device"},
                    WriteFailureCase{"rename fails", [](FailingFileOps& o) { o.rename_error = EXDEV; },
                                     "Invalid cross-device link"},
                    WriteFailureCase{"rename refused", [](FailingFileOps& o) { o.rename_error = EACCES; },
                                     "Permission denied"}),
    [](const testing::TestParamInfo<WriteFailureCase>& param) {
        std::string name = param.param.what;
        for (char& c : name) {
            // GoogleTest wants names made of letters, digits and underscores, so "disk full
            // half-way" becomes "disk_full_half_way". The cast matters because isalnum is
            // undefined for negative values, which a plain char can hold. Two descriptions that
            // differ only in punctuation would give the same name.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// Writing into the file in place would have been refused, so replacing it is refused too.
TEST(WriteStreamFile, AMacroFileThatMayNotBeWrittenIsKept) {
    TempDirectory dir;
    const std::string path = dir.file("MACRO5.ZBL");
    const Bytes old = counting_bytes(35, 0x33);
    write_bytes(path, old);
    FailingFileOps ops;
    // Only the access check is made to fail. Renaming over a file needs permission on the
    // directory and not on the file, so without that check the replacement would go through.
    ops.access_error = EACCES;

    const WriteResult result = write_stream_file(path, stream_of(counting_bytes(35)), ops);

    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "Permission denied");
    EXPECT_EQ(hex(read_bytes(path)), hex(old));
    EXPECT_EQ(dir.names(), Names{"MACRO5.ZBL"});
}

TEST(WriteStreamFile, ADirectoryThatIsGoneIsReportedAndNothingCreated) {
    TempDirectory dir;
    // No fault is injected here: the parent directory really does not exist, and the message comes
    // from the real file system. The empty listing afterwards shows that the parent was not
    // created either.
    const WriteResult result = write_stream_file(dir.file("gone/MACRO1.ZBL"), stream_of(counting_bytes(35)));
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "No such file or directory");
    EXPECT_EQ(dir.names(), Names{});
}

// A way to put something other than a regular file at a path. `make` returns false when it fails,
// and the tests assert on that before they go on, so a failed setup is not mistaken for a result.
struct KindCase {
    const char* what;
    std::function<bool(const std::string&)> make;
    const char* reason;
};

// The write and read tests share this list, so both must give the same reason for the same kind: a
// directory has its own message, while a FIFO and a socket share one. The static is built on the
// first call, and the returned reference stays valid for the rest of the run.
const std::vector<KindCase>& non_regular_kinds() {
    static const std::vector<KindCase> kinds{
        {"directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, "Is a directory"},
        {"FIFO", make_fifo, "Not a regular file"},
        {"socket", make_socket_file, "Not a regular file"},
    };
    return kinds;
}

TEST(WriteStreamFile, OnlyARegularFileIsReplaced) {
    for (const KindCase& kind : non_regular_kinds()) {
        SCOPED_TRACE(kind.what);
        TempDirectory dir;
        const std::string path = dir.file("MACRO1.ZBL");
        ASSERT_TRUE(kind.make(path));
        const mode_t before = mode_of(path);

        // Opening a FIFO can block until its other end is opened, so the call is wrapped to keep a
        // wrong open from hanging the test run.
        const WriteResult result =
            without_waiting_on(path, [&] { return write_stream_file(path, stream_of(counting_bytes(35))); });

        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.reason, kind.reason);
        // The mode is compared without masking, so this checks both the permissions and that the
        // object is still of the same kind.
        EXPECT_EQ(mode_of(path), before);
        EXPECT_EQ(dir.names(), Names{"MACRO1.ZBL"});
    }
}

struct SizeCase {
    std::size_t size;
    ReadStatus status;
    std::size_t length;
};

// The sizes sit on both sides of the 35-byte limit. A short file reports the bytes it had, for
// example 34, while a long one reports 35 and not its full size.
constexpr SizeCase SIZE_CASES[] = {
    {0, ReadStatus::TOO_SHORT, 0}, {1, ReadStatus::TOO_SHORT, 1}, {34, ReadStatus::TOO_SHORT, 34},
    {35, ReadStatus::LOADED, 35},  {36, ReadStatus::LOADED, 35},  {100, ReadStatus::LOADED, 35},
};

TEST(ReadStreamFile, WholeStreamsOnlyAndOfALongerFileItsFirst35Bytes) {
    for (const SizeCase& c : SIZE_CASES) {
        SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
        TempDirectory dir;
        const Bytes content = counting_bytes(c.size, 0x41);
        write_bytes(dir.file("MACRO1.ZBL"), content);
        const auto fds = open_descriptors();

        const ReadResult result = read_stream_file(dir.file("MACRO1.ZBL"));

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.length, c.length);
        // The content is compared only for a loaded file; for a short one the test fixes just the
        // status and the length.
        if (c.status == ReadStatus::LOADED) {
            EXPECT_EQ(hex(bytes_of(result.stream)), hex(Bytes(content.begin(), content.begin() + 35)));
        }
        EXPECT_EQ(open_descriptors(), fds);
    }
}

TEST(ReadStreamFile, AMissingFileIsMissing) {
    TempDirectory dir;
    const ReadResult result = read_stream_file(dir.file("MACRO1.ZBL"));
    EXPECT_EQ(result.status, ReadStatus::MISSING);
    EXPECT_EQ(result.reason, "No such file or directory");
}

TEST(ReadStreamFile, NeverOpensOrWaitsOnAFileThatIsNotRegular) {
    for (const KindCase& kind : non_regular_kinds()) {
        SCOPED_TRACE(kind.what);
        TempDirectory dir;
        const std::string path = dir.file("MACRO1.ZBL");
        ASSERT_TRUE(kind.make(path));
        // Taken after the file is made, so a descriptor that `make` may hold open is in both lists
        // and does not count as a leak.
        const auto fds = open_descriptors();

        const ReadResult result = without_waiting_on(path, [&] { return read_stream_file(path); });

        EXPECT_EQ(result.status, ReadStatus::NOT_REGULAR);
        EXPECT_EQ(result.reason, kind.reason);
        EXPECT_EQ(open_descriptors(), fds);
    }
    // A device: /dev/null would read as an empty file if it were opened.
    EXPECT_EQ(read_stream_file("/dev/null").status, ReadStatus::NOT_REGULAR);
}

TEST(ReadStreamFile, OpenAndReadErrorsCarryTheSystemsReason) {
    struct Case {
        const char* what;
        std::function<void(FailingFileOps&)> arrange;
        const char* reason;
    };
    // Both failures give CANNOT_OPEN, although the second comes after a successful open. Only the
    // reason tells them apart, and the second case also checks that the descriptor is closed on
    // the error path.
    const Case cases[] = {
        {"not readable", [](FailingFileOps& o) { o.read_open_error = EACCES; }, "Permission denied"},
        {"read error", [](FailingFileOps& o) { o.read_error = EIO; }, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        write_bytes(dir.file("MACRO1.ZBL"), counting_bytes(35));
        FailingFileOps ops;
        c.arrange(ops);
        const auto fds = open_descriptors();

        const ReadResult result = read_stream_file(dir.file("MACRO1.ZBL"), ops);

        EXPECT_EQ(result.status, ReadStatus::CANNOT_OPEN);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(open_descriptors(), fds);
    }
}

TEST(DirectoryMacroStore, ReadsANameInOtherLetterCaseWhenTheUpperCaseOneIsMissing) {
    // None of these spellings equals MACRO3.ZBL, so each must be found by a comparison that
    // ignores case.
    for (const char* name : {"macro3.zbl", "Macro3.Zbl", "MACRO3.zbl", "macro3.ZBL"}) {
        SCOPED_TRACE(name);
        TempDirectory dir;
        const Bytes content = counting_bytes(35, 0x61);
        write_bytes(dir.file(name), content);
        // A decoy with another number: ignoring case must not loosen the match on the digit,
        // neither for macro 3 nor for the absent macro 5.
        write_bytes(dir.file("macro4.zbl"), counting_bytes(35, 0x20));
        DirectoryMacroStore store{dir.path()};

        const ReadResult result = store.read_macro(3);

        EXPECT_EQ(result.status, ReadStatus::LOADED);
        EXPECT_EQ(hex(bytes_of(result.stream)), hex(content));
        EXPECT_EQ(store.read_macro(5).status, ReadStatus::MISSING);
    }
}

TEST(DirectoryMacroStore, TheUpperCaseNameWinsAndIsTheOneWritten) {
    TempDirectory dir;
    const Bytes upper = counting_bytes(35, 0x01);
    const Bytes lower = counting_bytes(35, 0x51);
    // Both spellings must exist side by side, so the temporary directory has to be on a file
    // system that distinguishes case.
    write_bytes(dir.file("macro3.zbl"), lower);
    write_bytes(dir.file("MACRO3.ZBL"), upper);
    DirectoryMacroStore store{dir.path()};

    EXPECT_EQ(hex(bytes_of(store.read_macro(3).stream)), hex(upper));

    const CommandStream fresh = stream_of(counting_bytes(35, 0x71));
    EXPECT_TRUE(store.write_macro(3, fresh).saved);
    EXPECT_EQ(hex(read_bytes(dir.file("MACRO3.ZBL"))), hex(bytes_of(fresh)));
    EXPECT_EQ(hex(read_bytes(dir.file("macro3.zbl"))), hex(lower));
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(dir.names(), (Names{"MACRO3.ZBL", "macro3.zbl"}));
}

// The search for other spellings is for a missing name only. A directory under the upper-case name
// ends the lookup with NOT_REGULAR, even though a readable macro2.zbl lies beside it.
TEST(DirectoryMacroStore, AnUpperCaseNameThatIsNotAFileIsNotBypassed) {
    TempDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("MACRO2.ZBL").c_str(), 0755), 0);
    write_bytes(dir.file("macro2.zbl"), counting_bytes(35));
    DirectoryMacroStore store{dir.path()};
    EXPECT_EQ(store.read_macro(2).status, ReadStatus::NOT_REGULAR);
}

// The opposite of the rule for the upper-case name: a directory among the other spellings does not
// end the search, and the regular file is still found.
TEST(DirectoryMacroStore, AnotherSpellingThatIsNotAFileIsPassedOver) {
    TempDirectory dir;
    ASSERT_EQ(::mkdir(dir.file("macro6.zbl").c_str(), 0755), 0);
    const Bytes content = counting_bytes(35, 0x11);
    write_bytes(dir.file("Macro6.zbl"), content);
    DirectoryMacroStore store{dir.path()};

    const ReadResult result = store.read_macro(6);

    EXPECT_EQ(result.status, ReadStatus::LOADED);
    EXPECT_EQ(hex(bytes_of(result.stream)), hex(content));
}

// Picks the five image values out of a stream, at offset 8 and then every 6 bytes up to 32. The
// input needs at least 33 bytes, as the indexing is not checked.
EdsImage image_at_value_offsets(const Bytes& bytes) {
    return {bytes[8], bytes[14], bytes[20], bytes[26], bytes[32]};
}

TEST(MacroFile, WritingPutsTheImageIntoTheStreamBufferAndKeepsItsOtherBytes) {
    TempDirectory dir;
    DirectoryMacroStore store{dir.path()};
    MainState state;
    state.command_stream = stream_of(counting_bytes(35, 0xC0));
    state.eds_image = EdsImage{0x11, 0x22, 0x33, 0x44, 0x55};
    // The expected stream is the old one with just the five value bytes changed, so a write that
    // rebuilt or shifted the rest would fail. The same bytes must end up in memory and on disk.
    Bytes expected = counting_bytes(35, 0xC0);
    expected[8] = 0x11;
    expected[14] = 0x22;
    expected[20] = 0x33;
    expected[26] = 0x44;
    expected[32] = 0x55;

    EXPECT_TRUE(write_macro_file(state, store, 7).saved);

    EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(expected));
    EXPECT_EQ(hex(read_bytes(dir.file("MACRO7.ZBL"))), hex(expected));
}

TEST(MacroFile, AFailedWriteStillLeavesTheImageInTheStreamBuffer) {
    TempDirectory dir;
    FailingFileOps ops;
    // The rename fails, so the file never appears, yet the state must already hold the image.
    // Callers therefore cannot take an updated command stream as a sign that the macro was saved.
    ops.rename_error = EIO;
    DirectoryMacroStore store{dir.path(), ops};
    MainState state;
    state.eds_image = EdsImage{1, 2, 3, 4, 5};

    const WriteResult result = write_macro_file(state, store, 1);

    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, "Input/output error");
    EXPECT_EQ(image_at_value_offsets(bytes_of(state.command_stream)), (EdsImage{1, 2, 3, 4, 5}));
    EXPECT_EQ(dir.names(), Names{});
}

TEST(MacroFile, ReadingTakesTheStreamAndItsImage) {
    TempDirectory dir;
    // Five bytes more than a stream, so the test also covers the cut to 35 on the way into the
    // state.
    const Bytes content = counting_bytes(40, 0x05);
    write_bytes(dir.file("MACRO8.ZBL"), content);
    DirectoryMacroStore store{dir.path()};
    MainState state;

    EXPECT_EQ(read_macro_file(state, store, 8), ReadStatus::LOADED);

    EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(Bytes(content.begin(), content.begin() + 35)));
    EXPECT_EQ(state.eds_image, image_at_value_offsets(content));
    // Loading fills the stream and the image only; the settings must keep their defaults.
    EXPECT_EQ(state.settings, DEFAULT_SETTINGS);
}

TEST(MacroFile, AFileNotLoadedChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        ReadStatus status;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, ReadStatus::MISSING},
        {"34 bytes", [](const std::string& p) { write_bytes(p, counting_bytes(34, 0x70)); },
         ReadStatus::TOO_SHORT},
        {"empty", [](const std::string& p) { write_bytes(p, {}); }, ReadStatus::TOO_SHORT},
        {"directory", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, ReadStatus::NOT_REGULAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory dir;
        c.make(dir.file("MACRO2.ZBL"));
        DirectoryMacroStore store{dir.path()};
        MainState state;
        // The state starts with values unlike those in the 34-byte file, so copying even part of
        // that file before rejecting it would be noticed.
        state.command_stream = stream_of(counting_bytes(35, 0x90));
        state.eds_image = EdsImage{9, 8, 7, 6, 5};

        EXPECT_EQ(read_macro_file(state, store, 2), c.status);

        EXPECT_EQ(hex(bytes_of(state.command_stream)), hex(counting_bytes(35, 0x90)));
        EXPECT_EQ(state.eds_image, (EdsImage{9, 8, 7, 6, 5}));
    }
}

}  // namespace
