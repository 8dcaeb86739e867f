// Throws any bytes at the reader of the file URIs that other programs send over the session bus.
// Besides not crashing: an accepted URI names an absolute path without NUL, and that path
// written back as a URI reads back as the same path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/file_uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string uri(reinterpret_cast<const char*>(data), size);
    std::string path;
    if (!orlina::fileUriToPath(uri, path)) return 0;
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
    std::string again;
    if (!orlina::fileUriToPath(orlina::pathToFileUri(path), again) || again != path) std::abort();
    return 0;
}
