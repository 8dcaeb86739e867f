#include "platform/taglib/background_tag_reader.h"

#include "platform/taglib/replay_gain_tags.h"
#include "platform/taglib/song_file_tags.h"

namespace orlina {

BackgroundTagReader::BackgroundTagReader(CoverArtFolder covers, std::function<void()> answered)
    : covers_(std::move(covers)), answered_(std::move(answered)), worker_([this] { work(); }) {}

BackgroundTagReader::~BackgroundTagReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_one();
    worker_.join();
}

void BackgroundTagReader::ask(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = path;
        answer_.reset();  // an answer to an earlier ask is of no use any more
    }
    asked_.notify_one();
}

bool BackgroundTagReader::take(std::string& path, SongTags& tags) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!answer_) return false;
    path = std::move(answer_->path);
    tags = std::move(answer_->tags);
    answer_.reset();
    return true;
}

void BackgroundTagReader::answerIfStillAsked(Answer answer) {
    // A newer ask came while this one was read: its answer is the one wanted.
    if (waiting_) return;
    answer_ = std::move(answer);
    if (answered_) answered_();
}

void BackgroundTagReader::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stopping_ || waiting_; });
        if (stopping_) return;
        Answer answer{std::move(*waiting_), {}};
        waiting_.reset();
        lock.unlock();
        FileTags read = readSongFileTags(answer.path);
        answer.tags = std::move(read.song);
        // The texts go first: a slow disk holds only the picture up.
        lock.lock();
        answerIfStillAsked(answer);
        if (read.cover.empty() || waiting_) continue;
        lock.unlock();
        answer.tags.coverArtPath = covers_.keep(read.cover, read.coverMime);
        lock.lock();
        answerIfStillAsked(std::move(answer));
    }
}

// Read here on the main thread: the caller needs it before the song's first sound.
ReplayGainTags BackgroundTagReader::replayGain(const std::string& path) { return readReplayGainTags(path); }

}  // namespace orlina
