/*
 * Converts between local paths and file URIs in both directions, and picks one entry out of a URI
 * list. Decoding checks scheme, host and forbidden characters first and assigns the caller's path
 * only once the whole rest has been decoded, so a failure leaves it untouched. Encoding goes byte
 * by byte without regard to the name's character set, and what it makes of an absolute path
 * without NUL bytes decodes to the same bytes again.
 */
#include "platform/file_uri.h"

#include <cstring>

namespace orlina {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `lowered` is in lower case already.
bool startsWithNoCase(const std::string& text, const std::string& lowered) {
    if (text.size() < lowered.size()) return false;
    for (size_t i = 0; i < lowered.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowered[i]) return false;
    }
    return true;
}

bool keptAsIs(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr counts the terminator as part of its string, so without the second test a NUL byte
    // would be kept as it is.
    return std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr && c != '\0';
}

}  // namespace

bool fileUriToPath(const std::string& uri, std::string& path) {
    if (!startsWithNoCase(uri, "file://")) return false;
    std::string rest = uri.substr(7);
    // The host part: empty or "localhost"; a file on another machine cannot be opened here.
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    std::string host = rest.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) return false;
    rest.erase(0, slash);
    // The explicit length of 3 puts the NUL into the set. Only raw characters are refused here:
    // "%3F" and "%23" pass and become part of the file name.
    if (rest.find_first_of(std::string("?#\0", 3)) != std::string::npos) return false;

    std::string out;
    out.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out.push_back(rest[i]);
            continue;
        }
        // Both digits must lie inside the text: in "/a%4" the '%' is at index 2, and 2 + 2 reaches
        // the size 4.
        if (i + 2 >= rest.size()) return false;
        int high = hexValue(rest[i + 1]), low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0) return false;
        char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return false;
        out.push_back(byte);
        i += 2;
    }
    path = out;
    return true;
}

std::string pathToFileUri(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that bytes from 0x80 up give valid digit indexes: 0xC3 becomes 12 and 3, "%C3".
    for (unsigned char c : path) {
        if (keptAsIs(c)) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(digits[c >> 4]);
            uri.push_back(digits[c & 15]);
        }
    }
    return uri;
}

std::string firstListedUri(const std::string& uriList) {
    size_t start = 0;
    while (start < uriList.size()) {
        size_t end = uriList.find('\n', start);
        // The last line may lack a line end; start then moves past the size and the loop stops.
        if (end == std::string::npos) end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') return line;
        start = end + 1;
    }
    return {};
}

}  // namespace orlina
