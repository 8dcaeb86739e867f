// Throws any bytes at the reader of the file URIs that other programs send over the session bus
// or drop onto the window. Besides not crashing: the first entry of a list is one line of it, not
// a comment; an accepted URI names an absolute path without NUL, and that path written back as a
// URI reads back as the same path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string uri(reinterpret_cast<const char*>(data), size);
    const std::string first = orlina::firstListedUri(uri);
    if (!first.empty() && (first[0] == '#' || first.find('\n') != std::string::npos || uri.find(first) == std::string::npos))
        std::abort();
    std::string path;
    if (!orlina::fileUriToPath(uri, path)) return 0;
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
    std::string again;
    if (!orlina::fileUriToPath(orlina::pathToFileUri(path), again) || again != path) std::abort();
    return 0;
}
