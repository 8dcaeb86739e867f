// The tag reader on songs made here from a tone of our own and tagged by the Debian tools a
// listener would use (lame, ffmpeg, oggenc/vorbiscomment, flac/metaflac), and on hand-written
// ID3v1 tags; then the cover art kept in a bounded cache folder, and the reader's worker.
#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/taglib/background_tag_reader.h"
#include "platform/taglib/cover_art_folder.h"
#include "platform/taglib/song_file_tags.h"
#include "platform/taglib/tag_text.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using orlina::testing::ScratchFolder;
using Artists = std::vector<std::string>;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A tiny PNG of our own: the picture a tagging tool embeds.
std::string writeCover(const ScratchFolder& dir) {
    const std::string path = dir / "cover.png";
    std::string cmd = "ffmpeg -v error -y -f lavfi -i color=c=0x3366cc:s=8x8 -frames:v 1 '" + path + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return path;
}

// The cover as a FLAC PICTURE block (front cover, PNG), which Ogg files carry in base64 as the
// METADATA_BLOCK_PICTURE comment.
void writePictureBlock(const ScratchFolder& dir, const std::string& name, const std::string& cover) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string mime = "image/png", description = "front";
    dir.write(name, be32(3) + be32(mime.size()) + mime + be32(description.size()) + description + be32(8) +
                               be32(8) + be32(24) + be32(0) + be32(cover.size()) + cover);
}

// A cover of more than 4 MB: the small PNG followed by 5 MB that do not compress, as a large
// photograph would. In an Ogg file its comment packet spans more than 64 pages.
std::string largeCover(const std::string& cover) {
    std::string bytes = cover;
    uint32_t x = 2463534242u;
    for (int i = 0; i < 5000000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.push_back(static_cast<char>(x));
    }
    return bytes;
}

// A fixture row: the shell commands that make `song.EXT` from tone.wav (16-bit) and cover.png
// in the folder (big.png and bigblock.bin too for the rows with a large cover), and what the
// reader must find.
struct Case {
    const char* name;
    const char* file;
    const char* make;
    std::string title;
    Artists artists;
    std::string album;
    int track;
    std::string cover;  // the picture file the song embeds, or empty
};

const Case Cases[] = {
    {"Mp3Id3v23WithCover", "song.mp3",
     "lame --quiet --id3v2-only --tt 'Morning Tone' --ta 'Ada Lind' --tl 'First Light' --tn 3/12 --ti cover.png "
     "tone.wav song.mp3",
     "Morning Tone", {"Ada Lind"}, "First Light", 3, "cover.png"},
    {"Mp3Id3v24Utf8", "song.mp3",
     "ffmpeg -v error -y -i tone.wav -c:a libmp3lame -id3v2_version 4 -metadata 'title=Café Ñandú' "
     "-metadata 'artist=Jörg' -metadata 'album=Über' -metadata track=7 song.mp3",
     "Café Ñandú", {"Jörg"}, "Über", 7, ""},
    {"Mp3Id3v23Utf16", "song.mp3",
     "ffmpeg -v error -y -i tone.wav -c:a libmp3lame -id3v2_version 3 -metadata 'title=Łódź 東京' "
     "-metadata 'artist=Ana' song.mp3",
     "Łódź 東京", {"Ana"}, "", 0, ""},
    {"OggVorbisComments", "song.ogg",
     "oggenc -Q -t 'Evening' -a 'Bo' -l 'Dusk' -N 2 -o song.ogg tone.wav && "
     "vorbiscomment -a -t 'ARTIST=Cy' song.ogg",
     "Evening", {"Bo", "Cy"}, "Dusk", 2, ""},
    {"OggWithPicture", "song.ogg",
     "oggenc -Q -t 'Dawn' -o song.ogg tone.wav && "
     "vorbiscomment -a -t \"METADATA_BLOCK_PICTURE=$(base64 -w0 block.bin)\" song.ogg",
     "Dawn", {}, "", 0, "cover.png"},
    {"OggInvalidUtf8", "song.ogg",
     // vorbiscomment and metaflac refuse such bytes; ffmpeg writes them as given.
     "ffmpeg -v error -y -i tone.wav -c:a libvorbis -metadata \"$(printf 'title=Bad\\377byte')\" song.ogg",
     "Bad\xEF\xBF\xBD" "byte", {}, "", 0, ""},
    {"OggWithLargePicture", "song.ogg",
     "oggenc -Q -t 'Big Dawn' -a 'Bo' -l 'Wide' -N 6 -o song.ogg tone.wav && "
     "echo \"METADATA_BLOCK_PICTURE=$(base64 -w0 bigblock.bin)\" > comments.txt && "
     "vorbiscomment -a -c comments.txt song.ogg",
     "Big Dawn", {"Bo"}, "Wide", 6, "big.png"},
    {"OpusWithLargePicture", "song.opus",
     // ffmpeg's metadata file escapes '=' (base64's padding) with a backslash.
     "{ printf ';FFMETADATA1\\ntitle=Big Dusk\\nartist=Cy\\nalbum=Wide\\ntrack=8\\nMETADATA_BLOCK_PICTURE='; "
     "base64 -w0 bigblock.bin | sed 's/=/\\\\=/g'; echo; } > meta.txt && "
     "ffmpeg -v error -y -i tone.wav -f ffmetadata -i meta.txt -map_metadata 1 -c:a libopus song.opus",
     "Big Dusk", {"Cy"}, "Wide", 8, "big.png"},
    {"FlacCommentsAndPicture", "song.flac",
     "flac -s -f -T TITLE=Noon -T ARTIST=Dee -T ALBUM=Zenith -T TRACKNUMBER=4/9 -o song.flac tone.wav && "
     "metaflac --import-picture-from='3||||cover.png' song.flac",
     "Noon", {"Dee"}, "Zenith", 4, "cover.png"},
    {"WmaAsf", "song.wma",
     "ffmpeg -v error -y -i tone.wav -c:a wmav2 -metadata title=Night -metadata artist=Eve "
     "-metadata album=Moonrise -metadata track=11 song.wma",
     "Night", {"Eve"}, "Moonrise", 11, ""},
    {"WaveInfoList", "song.wav",
     "ffmpeg -v error -y -i tone.wav -metadata title=Noon -metadata artist=Dee -metadata album=Zenith "
     "-metadata track=4 song.wav",
     "Noon", {"Dee"}, "Zenith", 4, ""},
    {"WaveInfoWindows1252", "song.wav",
     "ffmpeg -v error -y -i tone.wav -metadata \"$(printf 'title=Caf\\351 Ol\\351')\" song.wav",
     "Café Olé", {}, "", 0, ""},
    {"AiffId3Chunk", "song.aiff",
     "ffmpeg -v error -y -i tone.wav -write_id3v2 1 -metadata 'title=Dusk Łuk' -metadata artist=Fay "
     "-metadata album=Ember -metadata track=5/8 song.aiff",
     "Dusk Łuk", {"Fay"}, "Ember", 5, ""},
    {"AiffNameAndAuth", "song.aiff", "ffmpeg -v error -y -i tone.wav -metadata title=Dusk -metadata author=Fay song.aiff",
     "Dusk", {"Fay"}, "", 0, ""},
    {"WaveWithoutTags", "song.wav", "cp tone.wav song.wav", "", {}, "", 0, ""},
    {"Mp3WithoutTags", "song.mp3", "lame --quiet -t tone.wav song.mp3", "", {}, "", 0, ""},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SongTagsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SongTagsTest, ReadsWhatTheToolWrote) {
    const Case& c = GetParam();
    ScratchFolder dir;
    const std::string cover = writeCover(dir);
    ASSERT_FALSE(cover.empty());
    writePictureBlock(dir, "block.bin", readFile(cover));
    if (c.cover == "big.png") {
        const std::string big = largeCover(readFile(cover));
        dir.write("big.png", big);
        writePictureBlock(dir, "bigblock.bin", big);
    }
    std::string cmd = "cd '" + dir.path() + "' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.3 sine 440 vol 0.5 && " +
                      c.make;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    const FileTags tags = readSongFileTags(dir / c.file);
    EXPECT_EQ(tags.song.title, c.title);
    EXPECT_EQ(tags.song.artists, c.artists);
    EXPECT_EQ(tags.song.album, c.album);
    EXPECT_EQ(tags.song.trackNumber, c.track);
    if (!c.cover.empty()) {
        EXPECT_TRUE(tags.cover == readFile(dir / c.cover)) << tags.cover.size() << " bytes of cover art";
        EXPECT_EQ(tags.coverMime, "image/png");
    } else {
        EXPECT_TRUE(tags.cover.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SongTagsTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ID3v1 as old tools wrote it: ISO-8859-1 bytes with Windows-1252 quotes, a v1.1 track number,
// and an ID3v2 tag taking precedence for the fields it has.
std::string id3v1(const std::string& title, const std::string& artist, int track) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, artist.size(), artist);
    tag[126] = static_cast<char>(track);
    return tag;
}

TEST(Id3v1Tags, Latin1AndWindows1252AreConvertedAndID3v2Wins) {
    ScratchFolder dir;
    std::string cmd = "cd '" + dir.path() + "' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.3 sine 440 && " +
                      "lame --quiet -t tone.wav plain.mp3 && lame --quiet --id3v2-only --tt 'From v2' tone.wav v2.mp3";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string latin1 = id3v1("Caf\xE9 \x93Noir\x94 ", "  Ren\xE9\xE9", 9);
    const std::string onlyV1 = dir.write("v1.mp3", readFile(dir / "plain.mp3") + latin1);
    const std::string both = dir.write("both.mp3", readFile(dir / "v2.mp3") + latin1);

    SongTags tags = readSongFileTags(onlyV1).song;
    EXPECT_EQ(tags.title, "Caf\xC3\xA9 \xE2\x80\x9CNoir\xE2\x80\x9D");
    EXPECT_EQ(tags.artists, Artists{"Ren\xC3\xA9\xC3\xA9"});
    EXPECT_EQ(tags.trackNumber, 9);

    tags = readSongFileTags(both).song;
    EXPECT_EQ(tags.title, "From v2");
    EXPECT_EQ(tags.artists, Artists{"Ren\xC3\xA9\xC3\xA9"}) << "v1 fills what v2 lacks";
}

// A WAVE file as sound editors write it: a LIST INFO chunk before the sound and an ID3v2 tag
// as an "id3 " chunk after it. The ID3v2 tag wins where both say something (its text is whole
// where INFO's was cut to a code page); INFO fills what it lacks; odd chunk sizes are padded.
std::string le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string riffChunk(const std::string& id, const std::string& body) {
    return id + le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

TEST(ChunkTags, AnId3ChunkWinsOverTheInfoListWhichFillsTheRest) {
    ScratchFolder dir;
    const std::string title = "T\xC3\xB3 \xE6\x9D\xB1";  // "Tó 東" in UTF-8
    const std::string frame = "TIT2" + std::string("\0\0\0", 3) + static_cast<char>(1 + title.size()) + std::string("\0\0\x03", 3) + title;
    const std::string id3 = std::string("ID3\x03\0\0\0\0\0", 9) + static_cast<char>(frame.size()) + frame;
    const std::string info = "INFO" + riffChunk("INAM", std::string("T? ?\0", 5)) + riffChunk("IART", std::string("Gil\0", 4)) +
                             riffChunk("ITRK", std::string("9\0", 2));
    const std::string fmt = std::string("\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 16);
    const std::string body = "WAVE" + riffChunk("fmt ", fmt) + riffChunk("LIST", info) + riffChunk("data", std::string(401, '\0')) +
                             riffChunk("id3 ", id3);
    const SongTags tags = readSongFileTags(dir.write("edited.wav", "RIFF" + le32(static_cast<uint32_t>(body.size())) + body)).song;
    EXPECT_EQ(tags.title, title);
    EXPECT_EQ(tags.artists, Artists{"Gil"});
    EXPECT_EQ(tags.trackNumber, 9);
}

// Files that are not what their first bytes promise give what could be read, and no crash.
TEST(BrokenTags, TruncatedAndLyingHeadersGiveNoTags) {
    ScratchFolder dir;
    const std::string cases[] = {
        std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2",            // size past the end
        std::string("ID3\x03\x00\x00\x00\x00\x00\x20", 10) + std::string("TIT2\xFF\xFF\xFF\xFF\x00\x00", 10),
        std::string("fLaC\x00\x00\x00\x22", 8),                                    // cut after a block header
        std::string("OggS") + std::string(40, '\x01'),
        std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) +
            std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8) + std::string(40, '\xFF'),
        // A WAVE whose LIST claims more than the file holds, and one whose chunk sizes are all
        // 4 GB: the walk ends at the end of the file.
        std::string("RIFF\x40\0\0\0WAVELIST\xFF\xFF\0\0INFOINAM\x08\0\0\0", 28),
        std::string("RIFF\xFF\xFF\xFF\xFFWAVE", 12) + std::string(8, '\xFF') + std::string(8, '\xFF'),
        std::string("FORM\0\0\0\x20" "AIFFNAME\x7F\xFF\xFF\xFF", 20),
        "",
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        const std::string name = std::to_string(++n) + ".bin";
        EXPECT_EQ(readSongFileTags(dir.write(name, bytes)), FileTags{}) << "case " << n;
    }
    EXPECT_EQ(readSongFileTags(dir / "missing.mp3"), FileTags{});
}

// The comment packets that TagLib hands over when it dropped a comment are walked by lengths
// the file gives: a block that lies about them gives the entries before the lie, nothing more.
TEST(BrokenTags, ACommentBlockThatLiesAboutItsLengthsGivesWhatPrecedesTheLie) {
    const std::string vendor = le32(1) + "v";
    const std::string two = le32(7) + "TITLE=a" + le32(8) + "ARTIST=b";
    struct Row {
        const char* what;
        std::string block;
        std::vector<std::string> entries;
    };
    const Row rows[] = {
        {"whole", vendor + le32(2) + two, {"TITLE=a", "ARTIST=b"}},
        {"count larger than the entries", vendor + le32(5) + two, {"TITLE=a", "ARTIST=b"}},
        {"an entry past the end", vendor + le32(2) + le32(7) + "TITLE=a" + le32(900) + "ARTIST=b", {"TITLE=a"}},
        {"an entry of 4 GB", vendor + le32(1) + le32(0xFFFFFFFF) + "TITLE=a", {}},
        {"vendor past the end", le32(0xFFFFFFFF) + "v" + le32(1) + two, {}},
        {"cut in the count", vendor + std::string("\x02\0", 2), {}},
        {"shorter than a length", std::string("\x01\0", 2), {}},
    };
    for (const Row& row : rows) EXPECT_EQ(commentEntries(row.block), row.entries) << row.what;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CoverArtFolder, KeepsOneFileNamedByItsBytesWithNothingHalfWritten) {
    ScratchFolder dir;
    CoverArtFolder covers(dir.path());
    const std::string png = "\x89PNG\r\n\x1A\n picture one";
    const std::string path = covers.keep(png, "image/png");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(dir.path() + "/orlina-player/cover-art/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".png");
    EXPECT_EQ(readFile(path), png);
    EXPECT_EQ(covers.keep(png, "image/png"), path) << "the same picture is the same file";
    const std::string other = covers.keep("\xFF\xD8\xFF another", "image/jpeg");
    EXPECT_NE(other, path);
    EXPECT_EQ(other.substr(other.size() - 4), ".jpg");
    EXPECT_EQ(namesIn(covers.folder()).size(), 2u) << "no temporary file is left beside the pictures";

    // A cache folder that cannot be made keeps nothing and says so with an empty path.
    dir.write("blocker", "a file where the folder should be");
    EXPECT_EQ(CoverArtFolder(dir / "blocker").keep(png, "image/png"), "");
    EXPECT_EQ(CoverArtFolder("").keep(png, "image/png"), "");
}

// Sets a file's last use `secondsAgo` seconds back.
void usedAgo(const std::string& path, int secondsAgo) {
    const auto when = std::chrono::system_clock::now() - std::chrono::seconds(secondsAgo);
    const timespec t{std::chrono::system_clock::to_time_t(when), 0};
    const timespec both[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), both, 0), 0) << path;
}

// The folder holds at most its limits: past them, the pictures used longest ago go, whether
// by their number or by their bytes. A picture found again counts as used now.
TEST(CoverArtFolder, RemovesTheLeastRecentlyUsedPicturesBeyondItsLimits) {
    ScratchFolder dir;
    CoverArtFolder covers(dir.path(), {.files = 3, .bytes = 1000});
    std::vector<std::string> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(covers.keep("picture " + std::to_string(i), "image/png"));
        usedAgo(kept.back(), 100 - i);  // picture 0 the oldest
    }
    EXPECT_EQ(covers.keep("picture 0", "image/png"), kept[0]) << "found again: now the newest";
    const std::string fourth = covers.keep("picture 3", "image/png");
    std::vector<std::string> expected = {fourth, kept[0], kept[2]};
    for (std::string& path : expected) path = path.substr(path.rfind('/') + 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(covers.folder()), expected) << "picture 1, used longest ago, went";

    // A picture of 990 bytes: the two small ones used longest ago go to bring the folder within
    // 1000 bytes (9 + 990), though three files would be allowed.
    usedAgo(covers.folder() + "/" + expected[0], 50);
    usedAgo(covers.folder() + "/" + expected[1], 40);
    usedAgo(covers.folder() + "/" + expected[2], 30);
    const std::string large = covers.keep(std::string(990, 'x'), "image/jpeg");
    std::vector<std::string> left = {large.substr(large.rfind('/') + 1), expected[2]};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(covers.folder()), left);

    // A picture larger than the whole limit is still kept: the song playing shows it.
    const std::string huge = covers.keep(std::string(2000, 'y'), "image/jpeg");
    EXPECT_EQ(namesIn(covers.folder()), std::vector<std::string>{huge.substr(huge.rfind('/') + 1)});
}

// The player's limits: 200 pictures. A folder already full loses its oldest for a new one.
TEST(CoverArtFolder, HoldsAtMostTwoHundredPictures) {
    ScratchFolder dir;
    CoverArtFolder covers(dir.path());
    const std::string oldest = covers.keep("first picture", "image/png");
    usedAgo(oldest, 1000);
    for (int i = 1; i < 200; ++i) usedAgo(covers.keep("picture " + std::to_string(i), "image/png"), 500);
    ASSERT_EQ(namesIn(covers.folder()).size(), 200u);
    covers.keep("one more", "image/png");
    EXPECT_EQ(namesIn(covers.folder()).size(), 200u);
    EXPECT_FALSE(std::filesystem::exists(oldest));
}

// The worker: answers come for the latest ask only, the texts first and then the cover kept,
// and the main thread's calls return at once however long a read takes.
bool waitForAnswer(TagReader& reader, std::string& path, SongTags& tags) {
    for (int i = 0; i < 1000; ++i) {
        if (reader.take(path, tags)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(BackgroundTagReader, AnswersTheLatestAskWithTheCoverKept) {
    ScratchFolder dir;
    const std::string cover = readFile(writeCover(dir));
    ASSERT_FALSE(cover.empty());
    std::string cmd = "cd '" + dir.path() + "' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.3 sine 440 && " +
                      "lame --quiet --id3v2-only --tt First tone.wav first.mp3 && " +
                      "lame --quiet --id3v2-only --tt Second --ta Ann --ti cover.png tone.wav second.mp3";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    // Each answer is told as it becomes ready, so that a sleeping main loop comes to take it.
    std::atomic<int> told{0};
    BackgroundTagReader reader{CoverArtFolder(dir / "cache"), [&told] { ++told; }};
    std::string path;
    SongTags tags;
    reader.ask(dir / "first.mp3");
    reader.ask(dir / "second.mp3");
    int answers = 0;
    while (tags.coverArtPath.empty() && answers < 3) {
        ASSERT_TRUE(waitForAnswer(reader, path, tags));
        ++answers;
        EXPECT_EQ(path, dir / "second.mp3");
        EXPECT_EQ(tags.title, "Second");
        EXPECT_EQ(tags.artists, Artists{"Ann"});
    }
    EXPECT_EQ(readFile(tags.coverArtPath), cover);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(reader.take(path, tags)) << "each answer once; none for the overtaken ask";
    EXPECT_GE(told.load(), answers);

    const int toldBefore = told.load();
    reader.ask(dir / "missing.mp3");
    ASSERT_TRUE(waitForAnswer(reader, path, tags));
    EXPECT_EQ(told.load(), toldBefore + 1);
    EXPECT_EQ(path, dir / "missing.mp3");
    EXPECT_EQ(tags, SongTags{});
}
}  // namespace
}  // namespace orlina
