// Reading and writing one 35-byte stream file, and the macro numbers and names built on it.
#include "macro/macro_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "macro/macro_store.hpp"

namespace {

constexpr const char* NOT_REGULAR_TEXT = "Not a regular file";

WriteResult not_saved(int error) {
    return {false, error_text(error)};
}

std::string kind_text(mode_t mode) {
    return S_ISDIR(mode) ? error_text(EISDIR) : NOT_REGULAR_TEXT;
}

// Everything up to and including the last '/', so the temporary file lands in the same directory
// and the final rename cannot cross file systems.
std::string directory_prefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(FileOps& ops, int fd, const uint8_t* data, std::size_t count, int& error) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written = ops.write(fd, data + done, count - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (written == 0) {  // a regular file never does this; do not spin on it
            error = EIO;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Opens a new file beside `path` that nobody else can be using.
int create_temporary(FileOps& ops, const std::string& path, std::string& temporary) {
    const std::string stem =
        directory_prefix(path) + "." + base_name(path) + "." + std::to_string(getpid()) + ".";
    int fd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(attempt) + ".tmp";
        fd = ops.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                      0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    return fd;
}

// The rename is only durable once the directory is on disk too; the macro is already in place, so a
// failure here is not a failed save.
void sync_directory(FileOps& ops, const std::string& path) {
    const std::string prefix = directory_prefix(path);
    const std::string directory = prefix.empty() ? "." : prefix;
    const int fd = ops.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    ops.fsync(fd);
    ops.close(fd);
}

}  // namespace

int SystemFileOps::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
int SystemFileOps::stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}
int SystemFileOps::lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}
int SystemFileOps::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}
int SystemFileOps::access(const char* path, int mode) {
    return ::access(path, mode);
}
ssize_t SystemFileOps::read(int fd, void* buffer, std::size_t count) {
    return ::read(fd, buffer, count);
}
ssize_t SystemFileOps::write(int fd, const void* buffer, std::size_t count) {
    return ::write(fd, buffer, count);
}
int SystemFileOps::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int SystemFileOps::fsync(int fd) {
    return ::fsync(fd);
}
int SystemFileOps::close(int fd) {
    return ::close(fd);
}
int SystemFileOps::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int SystemFileOps::unlink(const char* path) {
    return ::unlink(path);
}

std::vector<std::string> SystemFileOps::list_directory(const char* path) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(path);
    if (directory == nullptr) return names;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    return names;
}

std::string error_text(int error) {
    // Untranslated on purpose: the dialog is English and drawn in code page 437.
    const char* text = strerrordesc_np(error);
    std::string result = text != nullptr ? text : "Error " + std::to_string(error);
    for (char& c : result) {
        if (c < 32 || c > 126) c = '?';
    }
    return result;
}

WriteResult write_stream_file(const std::string& path, const CommandStream& stream, FileOps& ops) {
    // Only a regular file is ever replaced. A symbolic link is replaced as a name: its target is left alone.
    struct stat old {};
    bool replacing = false;
    if (ops.lstat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return {false, kind_text(old.st_mode)};
        replacing = S_ISREG(old.st_mode);
        // A macro made read-only is kept, as writing it in place would have been refused.
        if (replacing && ops.access(path.c_str(), W_OK) != 0) return not_saved(errno);
    } else if (errno != ENOENT) {
        return not_saved(errno);
    }

    std::string temporary;
    const int fd = create_temporary(ops, path, temporary);
    if (fd < 0) return not_saved(errno);

    int error = 0;
    // Keep the old file's permissions; failing to is no reason to lose the new macro.
    if (replacing) ops.fchmod(fd, old.st_mode & 07777);
    bool ok = write_all(ops, fd, stream.data(), stream.size(), error);
    if (ok && ops.fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    // close can report a deferred write error; the descriptor is gone either way.
    if (ops.close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ops.rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ops.unlink(temporary.c_str());
        return not_saved(error);
    }
    sync_directory(ops, path);
    return {true, {}};
}

WriteResult write_stream_file(const std::string& path, const CommandStream& stream) {
    SystemFileOps ops;
    return write_stream_file(path, stream, ops);
}

ReadResult read_stream_file(const std::string& path, FileOps& ops) {
    ReadResult result;
    struct stat info {};
    // Look before opening: opening a FIFO could wait, and opening a device can have effects of its own.
    if (ops.stat(path.c_str(), &info) != 0) {
        result.status = errno == ENOENT ? ReadStatus::MISSING : ReadStatus::CANNOT_OPEN;
        result.reason = error_text(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = ReadStatus::NOT_REGULAR;
        result.reason = kind_text(info.st_mode);
        return result;
    }

    // O_NONBLOCK in case the name was swapped for a FIFO since the look.
    const int fd = ops.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0) {
        result.status = errno == ENOENT ? ReadStatus::MISSING : ReadStatus::CANNOT_OPEN;
        result.reason = error_text(errno);
        return result;
    }
    if (ops.fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ops.close(fd);
        result.status = ReadStatus::NOT_REGULAR;
        result.reason = NOT_REGULAR_TEXT;
        return result;
    }

    while (result.length < result.stream.size()) {
        const ssize_t got =
            ops.read(fd, result.stream.data() + result.length, result.stream.size() - result.length);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.status = ReadStatus::CANNOT_OPEN;
            result.reason = error_text(errno);
            ops.close(fd);
            return result;
        }
        if (got == 0) break;
        result.length += static_cast<std::size_t>(got);
    }
    ops.close(fd);
    result.status = result.length == result.stream.size() ? ReadStatus::LOADED : ReadStatus::TOO_SHORT;
    return result;
}

ReadResult read_stream_file(const std::string& path) {
    SystemFileOps ops;
    return read_stream_file(path, ops);
}

int macro_number(RowCode slot_row) {
    if (slot_row >= 4 && slot_row <= 16 && slot_row % 2 == 0) return (slot_row - 2) / 2;
    return 8;
}

std::string macro_file_name(int number) {
    return "MACRO" + std::to_string(number) + ".ZBL";
}

WriteResult write_macro_file(MainState& state, MacroStore& macros, int number) {
    fill_command_stream(state.command_stream, state.eds_image);
    return macros.write_macro(number, state.command_stream);
}

ReadStatus read_macro_file(MainState& state, MacroStore& macros, int number) {
    const ReadResult result = macros.read_macro(number);
    if (result.status == ReadStatus::LOADED) {
        state.command_stream = result.stream;
        state.eds_image = image_from_command_stream(state.command_stream);
    }
    return result.status;
}
