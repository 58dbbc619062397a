// Where the eight macro files live.
#pragma once

#include <string>

class MacroStore {
public:
    virtual ~MacroStore() = default;
};

class DirectoryMacroStore final : public MacroStore {
public:
    explicit DirectoryMacroStore(std::string directory) : directory_(std::move(directory)) {}
    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};
