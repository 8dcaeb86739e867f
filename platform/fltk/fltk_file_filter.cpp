/*
 * Rewrites a filter by cutting it at each '|' into alternating names and pattern lists, then
 * folding every list into a single pattern. Empty input gives empty output, which the open-file
 * dialog takes as having no filter to set.
 */
#include "platform/fltk/fltk_file_filter.h"

#include <vector>

namespace orlina::fltk {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // At the last part end is npos, and substr clips the oversized length to what is left.
        // Empty text still gives one empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Tabs and line ends separate FLTK's filter entries; inside a name they would split it.
std::string plainName(std::string name) {
    for (char& c : name)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return name;
}

std::string joinPatterns(const std::string& list) {
    std::vector<std::string> patterns;
    for (const std::string& p : split(list, ';'))
        if (!p.empty()) patterns.push_back(p);
    if (patterns.empty()) return "*";
    if (patterns.size() == 1) return patterns[0];
    bool allExtensions = true;
    // The short form needs plain extensions throughout: "*.ogg;*.mp3" becomes "*.{ogg,mp3}", while
    // "*.ogg;list*" becomes "{*.ogg,list*}".
    for (const std::string& p : patterns)
        allExtensions = allExtensions && p.size() > 2 && p.compare(0, 2, "*.") == 0 &&
                        p.find_first_of("*?[{,", 2) == std::string::npos;
    std::string joined = allExtensions ? "*.{" : "{";
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (i) joined += ',';
        joined += allExtensions ? patterns[i].substr(2) : patterns[i];
    }
    return joined + "}";
}

}  // namespace

std::string fileFilter(const std::string& pipeSeparated) {
    if (pipeSeparated.empty()) return {};
    const std::vector<std::string> parts = split(pipeSeparated, '|');
    std::string out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // A trailing "|" leaves an empty name with nothing after it: not an entry.
        if (parts[i].empty() && i + 1 >= parts.size()) break;
        if (!out.empty()) out += '\n';
        // A last name without a pattern list gets "*", so "Any" alone becomes "Any", a tab and
        // "*".
        out += plainName(parts[i]) + '\t' + joinPatterns(i + 1 < parts.size() ? parts[i + 1] : "");
    }
    return out;
}

}  // namespace orlina::fltk
