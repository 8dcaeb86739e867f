// file:// URIs between the desktop and the player: what is accepted, and paths that survive the
// round trip whatever bytes their names hold.
#include "platform/file_uri.h"

#include <gtest/gtest.h>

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
        // Starting from a known word shows that a refused URI leaves the caller's string as it
        // was.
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
        // Read as unsigned char, a byte such as 0xE9 is 233 and fails the check; as a signed char
        // it would be negative and pass.
        for (unsigned char c : uri) EXPECT_LT(c, 0x80) << "URIs are ASCII";
        std::string back;
        ASSERT_TRUE(fileUriToPath(uri, back)) << uri;
        EXPECT_EQ(back, path);
    }
}

}  // namespace
}  // namespace orlina
