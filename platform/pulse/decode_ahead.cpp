/*
 * Decodes queued files one after another on a single worker thread and passes each outcome to the
 * callback. request() queues a job and wakes run(), which takes the oldest, decodes it with the
 * mutex released and then calls done_. The mutex guards the queue, the tickets and quit_;
 * abandonRunning_ is atomic because the decoder polls it without the lock.
 */
#include "platform/pulse/decode_ahead.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace orlina {

DecodeAhead::DecodeAhead(Done done) : done_(std::move(done)) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: every request is refused, and no file is decoded ahead.
    }
}

DecodeAhead::~DecodeAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        // Jobs still waiting are dropped without a call to done_.
        waiting_.clear();
        abandonRunning_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint64_t DecodeAhead::request(const std::string& path, Accept accept) {
    if (!thread_.joinable()) return 0;
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counting starts at 1, which keeps 0 free for "no thread" and "nothing running".
        ticket = ++lastTicket_;
        waiting_.push_back(Job{ticket, path, std::move(accept)});
    }
    wake_.notify_all();
    return ticket;
}

void DecodeAhead::abandon(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const Job& j) { return j.ticket == ticket; }),
                   waiting_.end());
    // An idle worker has running_ at 0, so ticket 0 would match it without the second test.
    if (running_ == ticket && ticket != 0) abandonRunning_ = true;
}

void DecodeAhead::run() {
    pthread_setname_np(pthread_self(), "orlina-ahead");
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !waiting_.empty(); });
            if (quit_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = job.ticket;
            // Reset under the same lock that sets running_, so an abandon() for this ticket cannot
            // be wiped out.
            abandonRunning_ = false;
        }
        Result result;
        result.ticket = job.ticket;
        result.path = job.path;
        FlacDecodeOptions options;
        options.abandon = &abandonRunning_;
        options.accept = [&](const FlacStreamFacts& facts, std::string* why) {
            // An empty accept takes every file.
            result.turnedDown = job.accept && !job.accept(facts, why);
            return !result.turnedDown;
        };
        auto audio = std::make_unique<DecodedAudio>();
        if (decodeFlacFile(job.path, *audio, &result.why, options)) result.audio = std::move(audio);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = 0;
        }
        done_(std::move(result));
    }
}

}  // namespace orlina
