// The tag reader on Linux: TagLib reads a song's tags and the cover art is kept in the cover-art
// folder, both on a worker thread of the reader's own, so that a song with megabytes of tags
// never holds the main loop. The worker takes the latest ask only: asks that come while it
// reads wait, and an ask overtaken by a newer one before the worker took it is never read.
// A song with a picture is answered twice: its texts as soon as they are read, then all of it
// once the picture is kept (an answer not yet taken is replaced by the newer one).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/song_tags.h"
#include "platform/taglib/cover_art_folder.h"

namespace orlina {

class BackgroundTagReader : public TagReader {
public:
    // answered, when given, is called on the worker each time an answer is ready to be taken.
    explicit BackgroundTagReader(CoverArtFolder covers, std::function<void()> answered = {});
    // Waits for a read under way to end.
    ~BackgroundTagReader() override;
    BackgroundTagReader(const BackgroundTagReader&) = delete;
    BackgroundTagReader& operator=(const BackgroundTagReader&) = delete;

    void ask(const std::string& path) override;
    bool take(std::string& path, SongTags& tags) override;
    ReplayGainTags replayGain(const std::string& path) override;

private:
    struct Answer {
        std::string path;
        SongTags tags;
    };
    void work();
    // With the mutex held.
    void answerIfStillAsked(Answer answer);

    CoverArtFolder covers_;  // the worker's only
    const std::function<void()> answered_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::optional<std::string> waiting_;  // asked, not yet taken by the worker
    std::optional<Answer> answer_;        // read, not yet taken by the main thread
    bool stopping_ = false;
    std::thread worker_;  // last: it uses everything above
};

}  // namespace orlina
