// Where the eight macro files live: a directory, reached through FileOps so tests can make it fail.
#pragma once

#include <string>

#include "macro/macro_file.hpp"

class MacroStore {
  public:
    virtual ~MacroStore() = default;
    // Macro numbers are 1 to 8.
    virtual WriteResult write_macro(int number, const CommandStream& stream) = 0;
    virtual ReadResult read_macro(int number) = 0;
};

class DirectoryMacroStore final : public MacroStore {
  public:
    explicit DirectoryMacroStore(std::string directory)
        : directory_(std::move(directory)), ops_(system_ops_) {}
    DirectoryMacroStore(std::string directory, FileOps& ops) : directory_(std::move(directory)), ops_(ops) {}
    DirectoryMacroStore(const DirectoryMacroStore&) = delete;
    DirectoryMacroStore& operator=(const DirectoryMacroStore&) = delete;

    const std::string& directory() const { return directory_; }
    // The path of macro `number` as it is written: always the upper-case name.
    std::string path_of(int number) const;

    WriteResult write_macro(int number, const CommandStream& stream) override;
    // Reads the upper-case name; when that does not exist, a file whose name differs only in letter case
    // (a copy from a DOS disk keeps "macro3.zbl").
    ReadResult read_macro(int number) override;

  private:
    std::string directory_;
    SystemFileOps system_ops_;
    FileOps& ops_;
};
