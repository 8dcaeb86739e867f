// file:// URIs for the media control bus and for dropped files: paths are bytes, URIs are ASCII.
#pragma once

#include <string>

namespace orlina {

// The local path a file URI names ("file:///a%20b", "file://localhost/a"), percent-decoded.
// False for any other scheme or host, a relative or empty path, a broken escape, a NUL raw or
// escaped, or a query or fragment part.
bool fileUriToPath(const std::string& uri, std::string& path);

// The file URI of an absolute path. Every byte outside the unreserved characters and the
// path's own punctuation is percent-encoded, so the URI is ASCII whatever the file name holds.
std::string pathToFileUri(const std::string& path);

// The first entry of a text/uri-list (what a file manager's drag and drop carries): lines are
// parted by CRLF or LF, and empty lines and lines starting with '#' (comments) are passed over.
// The entry comes as written, unchecked; the empty text when the list holds none.
std::string firstListedUri(const std::string& uriList);

}  // namespace orlina
