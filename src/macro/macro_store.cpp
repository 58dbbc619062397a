// The eight macro files of one directory.
#include "macro/macro_store.hpp"

#include <strings.h>

#include <algorithm>

namespace {

// An empty directory gives the bare name, a path relative to the current directory; "macros" and
// "macros/" both give "macros/MACRO3.ZBL".
std::string join(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

std::string DirectoryMacroStore::path_of(int number) const {
    return join(directory_, macro_file_name(number));
}

WriteResult DirectoryMacroStore::write_macro(int number, const CommandStream& stream) {
    return write_stream_file(path_of(number), stream, ops_);
}

ReadResult DirectoryMacroStore::read_macro(int number) {
    ReadResult exact = read_stream_file(path_of(number), ops_);
    // A short or unreadable upper-case file is reported as it is, not hidden behind another
    // spelling.
    if (exact.status != ReadStatus::MISSING) return exact;

    // Sorted, so that with several spellings present the same one is always taken.
    const std::string wanted = macro_file_name(number);
    // An empty directory_ becomes ".", the same place join() makes its bare names refer to.
    std::vector<std::string> names = ops_.list_directory(directory_.empty() ? "." : directory_.c_str());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name == wanted || ::strcasecmp(name.c_str(), wanted.c_str()) != 0) continue;
        ReadResult other = read_stream_file(join(directory_, name), ops_);
        // A candidate that has vanished or is not a regular file is passed over; TOO_SHORT and
        // CANNOT_OPEN end the search just as LOADED does.
        if (other.status != ReadStatus::MISSING && other.status != ReadStatus::NOT_REGULAR) return other;
    }
    return exact;
}
