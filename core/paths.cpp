/*
 * Asks the system for the working folder and compares file name endings, folding only A to Z, so
 * the result does not depend on the locale and bytes outside ASCII pass unchanged.
 */
#include "core/paths.h"

#include <filesystem>
#include <system_error>

namespace orlina {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string workingFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (error || folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string lowerEnding(const std::string& path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail) c = lowerAscii(c);
    return tail;
}

bool endsWithIgnoringCase(std::string_view name, std::string_view lowerSuffix) {
    // A shorter name has to leave here, since the unsigned subtraction below would wrap around.
    if (name.size() < lowerSuffix.size()) return false;
    std::string_view tail = name.substr(name.size() - lowerSuffix.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (lowerAscii(tail[i]) != lowerSuffix[i]) return false;
    return true;
}

}  // namespace orlina
