// FLAC files decoded ahead of their turn on a thread of its own, so that whoever asks for one
// never waits for its decode. Requests are served one at a time, in the order they came; one
// can be abandoned while it waits, or while it is decoded (the decode then stops at its next
// frame). The thread starts with the object and ends with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pulse/flac_decoder.h"

namespace orlina {

class DecodeAhead {
public:
    // Looks at a file's STREAMINFO before anything is decoded; false turns the file down, with
    // the reason in `why`.
    using Accept = std::function<bool(const FlacStreamFacts&, std::string* why)>;

    struct Result {
        uint64_t ticket = 0;
        std::string path;
        std::unique_ptr<DecodedAudio> audio;  // null unless the whole file decoded
        bool turnedDown = false;              // Accept refused it: nothing was decoded
        std::string why;                      // without audio: what went wrong
    };
    // Runs on the decoding thread, once for every request that was begun (abandoned or not),
    // with no lock of this object held.
    using Done = std::function<void(Result)>;

    explicit DecodeAhead(Done done);
    ~DecodeAhead();  // abandons what is under way and waits for the thread
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // A ticket naming the request, or 0 when there is no thread to decode it.
    uint64_t request(const std::string& path, Accept accept);
    void abandon(uint64_t ticket);

private:
    struct Job {
        uint64_t ticket;
        std::string path;
        Accept accept;
    };
    void run();

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    uint64_t lastTicket_ = 0;
    uint64_t running_ = 0;  // the ticket being decoded, 0 for none
    std::atomic<bool> abandonRunning_{false};
    bool quit_ = false;
    std::thread thread_;  // started in the constructor, once everything above is ready
};

}  // namespace orlina
