/*
 * Builds ID3v1 tags byte by byte, appends them to filler audio and checks the text that
 * readTagField returns for each request name. Tag holds the field values and its block method lays
 * them out as the 128 bytes of a tag. The fixture's readAll writes the content to a scratch file
 * and asks for the six known names, so that a test can compare all the fields at once. Tests that
 * need odd bytes patch the finished block before it is written.
 */
#include <gtest/gtest.h>

#include <map>

#include "media/id3v1_tag.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using testing::ScratchFolder;

// Puts text into the field at offset, padded with zero bytes (or cut) to size.
void put(std::string& block, size_t offset, size_t size, const std::string& text) {
    // Adding a full field of zeros before cutting makes the replacement exactly "size" bytes long,
    // whatever the length of the text, so the fields behind it keep their offsets.
    block.replace(offset, size, (text + std::string(size, '\0')).substr(0, size));
}

// The empty initialisers let a test name only the leading fields, as in Tag{"Title"}. The genre is
// 12 unless set, so a tag that was read gives a genre text even when its other fields are empty.
struct Tag {
    std::string title{}, artist{}, album{}, year{}, comment{};
    int genre = 12;

    // The fields follow each other without gaps: a 3-byte marker, three texts of 30, a year of 4,
    // a comment of 30 and one genre byte make 128.
    std::string block() const {
        std::string b = "TAG" + std::string(125, '\0');
        put(b, 3, 30, title);
        put(b, 33, 30, artist);
        put(b, 63, 30, album);
        put(b, 93, 4, year);
        put(b, 97, 30, comment);
        b[127] = static_cast<char>(genre);
        return b;
    }
};

// These are the exact request names, including the spelling "titel"; "title" gets an empty answer.
const char* const Requests[] = {"titel", "artist", "album", "year", "comment", "genre"};

class Id3v1 : public ::testing::Test {
protected:
    std::map<std::string, std::string> readAll(const std::string& content) {
        std::string path = folder.write("song.mp3", content);
        std::map<std::string, std::string> fields;
        for (const char* r : Requests) fields[r] = readTagField(r, path);
        return fields;
    }
    ScratchFolder folder;
    // The filler byte 0x11 occurs in no letter of the marker, so the audio cannot be taken for a
    // tag.
    const std::string audio = std::string(3000, '\x11');
};

TEST_F(Id3v1, ReadsEveryFieldOfTheLast128Bytes) {
    Tag tag{"Evening Train", "The Band", "Album", "1999", "nice one", 17};
    auto f = readAll(audio + tag.block());
    EXPECT_EQ(f["titel"], "Evening Train");
    EXPECT_EQ(f["artist"], "The Band");
    EXPECT_EQ(f["album"], "Album");
    EXPECT_EQ(f["year"], "1999");
    EXPECT_EQ(f["comment"], "nice one");
    EXPECT_EQ(f["genre"], "17");
}

TEST_F(Id3v1, TitleTexts) {
    // Cases with zero bytes inside pass their length explicitly, because a literal would otherwise
    // end at the first one: " Song  " and two zeros are 9 bytes.
    struct Case {
        const char* what;
        std::string field;  // the 30 bytes as stored, before zero padding
        std::string expected;
    } cases[] = {
        {"30 letters fill the field", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"},
        {"spaces trimmed, zero bytes end", std::string(" Song  \0\0", 9), "Song"},
        {"only spaces", std::string(30, ' '), ""},
        {"only zero bytes", "", ""},
        {"inner spaces kept", "  A  B  ", "A  B"},
        {"text after a zero byte ignored", std::string("Left\0Right", 10), "Left"},
        {"tabs and newlines are not trimmed", "\tSong\n", "\tSong\n"},
        {"bytes passed unchanged", "Caf\xE9 \xC3\xA9t\xE9", "Caf\xE9 \xC3\xA9t\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string block = Tag{}.block();
        // Overwrites just the bytes of the case at offset 3, where the title starts; the rest of
        // the field stays zero.
        block.replace(3, c.field.size(), c.field);
        EXPECT_EQ(readAll(audio + block)["titel"], c.expected);
    }
}

TEST_F(Id3v1, GenreIsTheByteInDecimal) {
    // 0xFF must give 255 and not -1, so the byte has to be read as unsigned, and 0 gives "0" and
    // not an empty text.
    for (auto [byte, text] : {std::pair{0xFF, "255"}, {0x00, "0"}, {0x07, "7"}, {0x50, "80"}}) {
        Tag tag;
        tag.genre = byte;
        EXPECT_EQ(readAll(tag.block())["genre"], text);
    }
}

TEST_F(Id3v1, TrackNumberOfVersion11IsNeverOffered) {
    // The comment starts at offset 97, so 28 letters end at 124. Version 1.1 then puts a zero at
    // 125 and the track number at 126.
    std::string block = Tag{"T", "", "", "", std::string(28, 'c')}.block();
    block[125] = '\0';
    block[126] = 7;
    auto f = readAll(audio + block);
    EXPECT_EQ(f["comment"], std::string(28, 'c'));
    for (const auto& [request, value] : f) EXPECT_EQ(value.find('\7'), std::string::npos) << request;
}

TEST_F(Id3v1, FileOfExactly128BytesIsATag) {
    EXPECT_EQ(readAll(Tag{"Short"}.block())["titel"], "Short");
}

TEST_F(Id3v1, NoTagGivesEmptyTexts) {
    // The extra byte shifts the tag: the last 128 bytes of the file now start with "AG" instead of
    // "TAG".
    std::string tagAtWrongPlace = Tag{"Title"}.block() + "x";
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"no marker", audio},
        {"127 bytes", Tag{"Title"}.block().substr(0, 127)},
        {"empty file", ""},
        {"tag not at the end", tagAtWrongPlace},
        {"lower-case marker", "tag" + Tag{"Title"}.block().substr(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The genre must be empty too, although these blocks carry the default 12: without a tag
        // there is no number to give.
        for (const auto& [request, value] : readAll(c.content)) EXPECT_EQ(value, "") << request;
    }
}

TEST_F(Id3v1, OnlyTheSixRequestNamesAnswer) {
    std::string path = folder.write("song.mp3", audio + Tag{"Title", "Artist", "Album", "2001", "C", 3}.block());
    for (const char* request : {"title", "Titel", "TITEL", "titel ", "", "Artist", "track", "genre2"})
        EXPECT_EQ(readTagField(request, path), "") << request;
    // Shows that the file itself is readable, so the empty answers above come from the names
    // alone.
    EXPECT_EQ(readTagField("titel", path), "Title");
}

TEST_F(Id3v1, UnreadablePathsGiveEmptyTexts) {
    for (const std::string& path : {folder / "missing.mp3", folder.makeFolder("dir.mp3"), std::string()})
        EXPECT_EQ(readTagField("titel", path), "") << path;
}

}  // namespace
}  // namespace orlina
