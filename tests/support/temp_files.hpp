// Temporary directories, file bytes and the descriptors a test process has open.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh directory under /tmp, removed with everything in it at the end of the test.
class TempDirectory {
  public:
    TempDirectory() {
        char name[] = "/tmp/eds-test-XXXXXX";
        if (::mkdtemp(name) != nullptr) path_ = name;
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Every name in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            result.push_back(entry.path().filename().string());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

  private:
    std::string path_;
};

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The descriptors this process has open right now.
inline std::vector<std::string> open_descriptors() {
    std::vector<std::string> fds;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(directory);
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != std::to_string(own)) fds.push_back(name);
        }
        ::closedir(directory);
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}
