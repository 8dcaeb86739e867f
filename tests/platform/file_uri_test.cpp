// file:// URIs between the desktop and the player: what is accepted, paths that survive the
// round trip whatever bytes their names hold, and the first entry of a dropped URI list.
#include "platform/file_uri.h"

#include <gtest/gtest.h>

#include <utility>

namespace orlina {
namespace {

struct UriCase {
    std::string uri;
    bool accepted;
    std::string path;
};

TEST(FileUri, AcceptsLocalFileUrisAndDecodesThem) {
    const UriCase cases[] = {
        {"file:///music/a.mp3", true, "/music/a.mp3"},
        {"file://localhost/music/a.mp3", true, "/music/a.mp3"},
        {"FILE://LocalHost/x", true, "/x"},
        {"file:///my%20songs/caf%C3%A9.mp3", true, "/my songs/caf\xC3\xA9.mp3"},
        {"file:///old/%e9t%E9.mp3", true, "/old/\xE9t\xE9.mp3"},  // Windows-1252 bytes stay bytes
        {"file:///a%2Fb", true, "/a/b"},
        {"file:///back\\slash", true, "/back\\slash"},
        {"file:///percent%25sign", true, "/percent%sign"},
        {"http://example.org/a.mp3", false, ""},
        {"file://otherhost/a.mp3", false, ""},
        {"file://localhostx/a.mp3", false, ""},
        {"file:a.mp3", false, ""},
        {"file:/a.mp3", false, ""},
        {"file://", false, ""},
        {"/music/a.mp3", false, ""},
        {"", false, ""},
        {"file:///a%2", false, ""},
        {"file:///a%", false, ""},
        {"file:///a%zz", false, ""},
        {"file:///a%00b", false, ""},
        {std::string("file:///a\0b", 11), false, ""},
        {"file:///a.mp3?x=1", false, ""},
        {"file:///a.mp3#t=3", false, ""},
    };
    for (const auto& c : cases) {
        std::string path = "untouched";
        EXPECT_EQ(fileUriToPath(c.uri, path), c.accepted) << c.uri;
        EXPECT_EQ(path, c.accepted ? c.path : "untouched") << c.uri;
    }
}

TEST(FileUri, EncodesEveryByteOutsideThePathCharacters) {
    EXPECT_EQ(pathToFileUri("/music/Song-1_(live).mp3"), "file:///music/Song-1_(live).mp3");
    EXPECT_EQ(pathToFileUri("/a b/c#d?e%f"), "file:///a%20b/c%23d%3Fe%25f");
    EXPECT_EQ(pathToFileUri("/caf\xC3\xA9"), "file:///caf%C3%A9");
    EXPECT_EQ(pathToFileUri("/bad\xE9\xFF\x01"), "file:///bad%E9%FF%01");
}

TEST(FileUri, EveryPathWithoutNulSurvivesTheRoundTrip) {
    std::string allBytes = "/";
    for (int b = 1; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    for (const std::string& path : {allBytes, std::string("/"), std::string("/%41"), std::string("//x")}) {
        std::string uri = pathToFileUri(path);
        for (unsigned char c : uri) EXPECT_LT(c, 0x80) << "URIs are ASCII";
        std::string back;
        ASSERT_TRUE(fileUriToPath(uri, back)) << uri;
        EXPECT_EQ(back, path);
    }
}

TEST(FileUri, FirstEntryOfAUriList) {
    const std::pair<std::string, std::string> cases[] = {
        {"file:///a.mp3\r\nfile:///b.mp3\r\n", "file:///a.mp3"},
        {"file:///a.mp3\nfile:///b.mp3", "file:///a.mp3"},            // LF alone, as FLTK hands it on
        {"file:///a.mp3", "file:///a.mp3"},                            // no line end at all
        {"# from a file manager\r\n#file:///c.mp3\r\nfile:///b.mp3\r\n", "file:///b.mp3"},
        {"\r\n\n\r\nfile:///b.mp3\r\n", "file:///b.mp3"},             // empty lines passed over
        {"http://example.org/x\r\nfile:///b.mp3\r\n", "http://example.org/x"},  // the first, checked later
        {"file:///a%0Ab.mp3\r\n", "file:///a%0Ab.mp3"},               // a newline in a name is escaped
        {"file:///two\rparts\r\n", "file:///two\rparts"},             // only the CR before LF ends a line
        {"# only comments\r\n", ""},
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& [list, first] : cases) EXPECT_EQ(firstListedUri(list), first) << list;
}

TEST(FileUri, DroppedEntriesDecodeToTheNamesOnDisk) {
    // Spaces, quotes, a Latin-1 byte and a newline in one name, as a file manager escapes them.
    const std::string name = "/music/my \"best\" caf\xE9\nsong.mp3";
    const std::string list = "# dragged\r\n" + pathToFileUri(name) + "\r\nfile:///other.mp3\r\n";
    std::string path;
    ASSERT_TRUE(fileUriToPath(firstListedUri(list), path));
    EXPECT_EQ(path, name);
}

}  // namespace
}  // namespace orlina
