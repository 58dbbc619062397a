// Macro files: one CommandStream per file, read only from regular files and replaced safely,
// so a macro on disk is always either the old one or the new one, never half of either.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/main_state.hpp"
#include "core/settings.hpp"
#include "printer/command_stream.hpp"

// The system calls the macro files go through. Tests derive from SystemFileOps and make single calls fail;
// every call returns what its POSIX namesake returns, with errno set on failure.
class FileOps {
  public:
    virtual ~FileOps() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int stat(const char* path, struct stat* info) = 0;  // follows symbolic links
    virtual int lstat(const char* path, struct stat* info) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual int access(const char* path, int mode) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
    virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    // The names in a directory (without "." and ".."); empty when it cannot be read.
    virtual std::vector<std::string> list_directory(const char* path) = 0;
};

class SystemFileOps : public FileOps {
  public:
    int open(const char* path, int flags, mode_t mode) override;
    int stat(const char* path, struct stat* info) override;
    int lstat(const char* path, struct stat* info) override;
    int fstat(int fd, struct stat* info) override;
    int access(const char* path, int mode) override;
    ssize_t read(int fd, void* buffer, std::size_t count) override;
    ssize_t write(int fd, const void* buffer, std::size_t count) override;
    int fchmod(int fd, mode_t mode) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    std::vector<std::string> list_directory(const char* path) override;
};

struct WriteResult {
    bool saved = false;
    std::string reason;  // why not, in the system's words ("No space left on device"); empty when saved
};

enum class ReadStatus {
    LOADED,       // a whole stream was read (of a longer file, its first 35 bytes)
    MISSING,      // no file of that name
    NOT_REGULAR,  // a directory, FIFO, device or socket of that name: never opened for reading
    CANNOT_OPEN,  // exists but could not be opened or read (permissions, I/O error)
    TOO_SHORT,    // a regular file with fewer than 35 bytes: nothing taken from it
};

struct ReadResult {
    ReadStatus status = ReadStatus::MISSING;
    CommandStream stream{};  // the bytes read; meaningful only when LOADED
    std::size_t length = 0;  // bytes read, at most COMMAND_STREAM_SIZE
    std::string reason;      // the system's words for CANNOT_OPEN and NOT_REGULAR
};

// The system's English description of an errno value, whatever the locale.
std::string error_text(int error);

// Replaces (or creates) `path` with exactly the 35 bytes of `stream`: a temporary file in the same
// directory is written, flushed to disk and renamed over `path`. On failure the temporary file is
// removed and whatever stood at `path` is left as it was.
WriteResult write_stream_file(const std::string& path, const CommandStream& stream, FileOps& ops);
WriteResult write_stream_file(const std::string& path, const CommandStream& stream);

// Reads the first 35 bytes of the regular file `path`, without ever waiting on a FIFO or device.
ReadResult read_stream_file(const std::string& path, FileOps& ops);
ReadResult read_stream_file(const std::string& path);

// Slot rows 4, 6, ..., 16 are macros 1 to 7; every other row is macro 8.
int macro_number(RowCode slot_row);
// "MACRO1.ZBL" to "MACRO8.ZBL".
std::string macro_file_name(int number);

class MacroStore;

// Puts the current image into `command_stream` and stores the stream as macro `number`.
WriteResult write_macro_file(MainState& state, MacroStore& macros, int number);
// Loads macro `number` into `command_stream` and takes `eds_image` from it; on anything but LOADED
// both stay as they were.
ReadStatus read_macro_file(MainState& state, MacroStore& macros, int number);
