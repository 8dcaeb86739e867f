/*
 * Keeps small in-memory models of a song device, sounds, movies, a mixer and the keys; the code
 * under test drives them through the platform interfaces while the test sets and reads their
 * public fields. Song commands arrive as text: they are recorded, split into words and applied to
 * the model of one alias, under a mutex the device methods share. Sound and movie calls that
 * change something are mostly noted in `calls` before the number is looked up, so a call for an
 * unknown number still shows there. The bundle at the end resets the player state, installs the
 * doubles and takes them out again.
 */
#include "tests/doubles/simple_doubles.h"

#include <cstring>
#include <sstream>

#include "core/player_state.h"

namespace orlina::testing {

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits a command into words, keeping a double-quoted part as one word without its quotes.
std::vector<std::string> words(const std::string& command) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < command.size()) {
        if (command[i] == ' ') {
            ++i;
        } else if (command[i] == '"') {
            // The search runs from the end of the command, so a path that itself contains a quote
            // stays one word. `OPEN "a b.mp3" Type MPEGVIDEO ALIAS MP3_1` gives six words, the
            // second being `a b.mp3`. Without a closing quote the rest of the command is the word.
            size_t end = command.rfind('"');
            if (end <= i) end = command.size();
            out.push_back(command.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = command.find(' ', i);
            if (end == std::string::npos) end = command.size();
            out.push_back(command.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

}  // namespace

int MediaDeviceDouble::sendString(const std::string& command, char* reply, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before any check, so refused commands are in the list too. The early returns below
    // leave the reply buffer untouched.
    commands.push_back(command);
    std::string answer;
    int code = 0;
    if (override) {
        // Runs with the mutex held, so the function a test sets here must not call back into this
        // device's locking methods, or it would deadlock.
        code = override(command, answer);
    } else {
        auto w = words(command);
        if (w.empty()) return 1;
        std::string verb = lower(w[0]);
        if (verb == "open") {
            // OPEN "path" Type MPEGVIDEO ALIAS MP3_n
            if (w.size() < 5) return 1;
            auto it = songs.find(w[1]);
            if (it == songs.end()) return 275;
            Alias a;
            a.path = w[1];
            a.length = it->second;
            // Alias names are stored and looked up in lower case, so `MP3_1` and `mp3_1` are the
            // same song. Opening an alias again replaces it with a fresh, stopped one.
            aliases[lower(w.back())] = a;
        } else {
            if (w.size() < 2) return 1;
            auto it = aliases.find(lower(w[1]));
            if (it == aliases.end()) return 263;
            Alias& a = it->second;
            if (verb == "close") {
                // This ends the life of what `a` refers to, so nothing after it on this path may
                // use `a`.
                aliases.erase(it);
            } else if (verb == "play") {
                // Without `from` the song goes on from its present position, which is how a paused
                // song continues.
                if (w.size() >= 4 && lower(w[2]) == "from") a.position = std::stoll(w[3]);
                a.mode = "playing";
            } else if (verb == "pause") {
                a.mode = "paused";
            } else if (verb == "stop") {
                a.mode = "stopped";
            } else if (verb == "seek") {
                int64_t to = std::stoll(w[3]);
                // Both ends are allowed: for a 4000 ms song 0 and 4000 are accepted, 4001 is
                // refused and changes nothing. An accepted seek leaves the song stopped until the
                // next play.
                if (to < 0 || to > a.length) return 264;
                a.position = to;
                a.mode = "stopped";
            } else if (verb == "setaudio") {
                a.volume = std::stoll(w[4]);
            } else if (verb == "set") {
                a.speed = std::stoll(w[3]);
            } else if (verb == "status") {
                std::string what = lower(w[2]);
                if (what == "mode") answer = a.mode;
                else if (what == "length") answer = std::to_string(a.length);
                else if (what == "position") answer = std::to_string(a.position);
                else return 1;
            } else {
                return 1;
            }
        }
    }
    if (code == 0 && reply && size > 0) {
        // One byte is kept for the terminator: a buffer of 4 gets `pla` for `playing`. The lengths
        // are compared first because the answer has no limit of its own.
        size_t n = std::min(answer.size(), size - 1);
        std::memcpy(reply, answer.data(), n);
        reply[n] = '\0';
    }
    return code;
}

bool MediaDeviceDouble::prepareNext(const std::string& alias, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    preparations.push_back("prepare " + alias + " " + path);
    return true;
}

void MediaDeviceDouble::dropNext(const std::string& alias) {
    std::lock_guard<std::mutex> lock(mutex_);
    preparations.push_back("drop " + alias);
}

bool MediaDeviceDouble::sounding() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, alias] : aliases)
        if (alias.mode == "playing") return true;
    return false;
}

std::vector<std::string> MediaDeviceDouble::takeCommands() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // Swapping under the lock empties the record in one step, so a command sent from another
    // thread lands in this batch or the next, not in both.
    out.swap(commands);
    return out;
}

void MediaDeviceDouble::finishSong(const std::string& alias) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = aliases.find(lower(alias));
    if (it == aliases.end()) return;
    // The alias stays open, so status queries still answer, now with position equal to length.
    // Nothing is added to `commands`, as no command was sent.
    it->second.position = it->second.length;
    it->second.mode = "stopped";
}

bool SoundDouble::load(int sound, const std::string& path) {
    calls.push_back("load " + path);
    auto it = decodable.find(path);
    // A failed load returns before the slot is touched, so a sound loaded earlier under this
    // number remains.
    if (it == decodable.end()) return false;
    auto rate = rates.find(path);
    sounds[sound] = Sound{path, it->second, 0, 100, false, false, rate == rates.end() ? 44100 : rate->second};
    return true;
}

void SoundDouble::play(int sound) {
    calls.push_back("play");
    if (!sounds.count(sound)) return;
    auto& s = sounds[sound];
    // Play starts from the first frame; resume below keeps the position.
    s.position = 0;
    s.playing = true;
    s.paused = false;
}

void SoundDouble::pause(int sound) {
    calls.push_back("pause");
    // `playing` stays true while paused, so a paused sound has both flags set. The count check
    // matters here and in the methods around it: indexing the map with an unknown number would
    // create a sound.
    if (sounds.count(sound)) sounds[sound].paused = true;
}

void SoundDouble::resume(int sound) {
    calls.push_back("resume");
    if (!sounds.count(sound)) return;
    sounds[sound].paused = false;
    sounds[sound].playing = true;
}

void SoundDouble::stop(int sound) {
    calls.push_back("stop");
    if (!sounds.count(sound)) return;
    sounds[sound].playing = false;
    sounds[sound].paused = false;
    sounds[sound].position = 0;
}

void SoundDouble::setVolume(int sound, int volume) {
    calls.push_back("volume " + std::to_string(volume));
    if (sounds.count(sound)) sounds[sound].volume = volume;
}

void SoundDouble::setGain(int sound, int hundredthsDb) {
    // The gain changes nothing in the model; a test finds it only in this record, which also names
    // the sound, unlike the volume record.
    calls.push_back("gain " + std::to_string(sound) + " " + std::to_string(hundredthsDb));
}

int64_t SoundDouble::length(int sound) { return sounds.count(sound) ? sounds[sound].length : -1; }
int64_t SoundDouble::sampleRate(int sound) { return sounds.count(sound) ? sounds[sound].rate : -1; }

int64_t SoundDouble::position(int sound, SoundUnit unit) {
    if (!sounds.count(sound)) return -1;
    int64_t frames = sounds[sound].position;
    // Positions are kept in frames and converted with the sound's own rate, which must not be
    // zero: at 44,100 Hz, 66150 frames are 1500 ms.
    return unit == SoundUnit::Frames ? frames : frames * 1000 / sounds[sound].rate;
}

void SoundDouble::setPosition(int sound, int64_t value, SoundUnit unit) {
    calls.push_back(std::string("position ") + std::to_string(value) + (unit == SoundUnit::Frames ? " frames" : " ms"));
    if (!sounds.count(sound)) return;
    // The division rounds down, so a time may not read back exactly: at 44,100 Hz, 1 ms becomes 44
    // frames, which reads back as 0 ms.
    sounds[sound].position = unit == SoundUnit::Frames ? value : value * sounds[sound].rate / 1000;
}

bool SoundDouble::exists(int sound) { return sounds.count(sound) != 0; }
void SoundDouble::freeAll() { sounds.clear(); }

int MovieDouble::load(int movie, const std::string& path) {
    calls.push_back("load " + path);
    auto it = loadable.find(path);
    // The old movie goes before the outcome is known, so a failed load leaves the number empty,
    // unlike a failed sound load.
    movies.erase(movie);
    if (it == loadable.end()) return 0;
    movies[movie] = it->second;
    // The model is copied from the test's entry, whose own path may be unset, so the requested
    // path is filled in here.
    movies[movie].path = path;
    return 1;
}

int64_t MovieDouble::length(int movie) { return movies.count(movie) ? movies[movie].frames : 0; }
int64_t MovieDouble::frameRate(int movie) { return movies.count(movie) ? movies[movie].rate : 0; }
int MovieDouble::width(int movie) { return movies.count(movie) ? movies[movie].width : 0; }
int MovieDouble::height(int movie) { return movies.count(movie) ? movies[movie].height : 0; }

void MovieDouble::play(int movie, uint64_t windowHandle) {
    calls.push_back("play " + std::to_string(windowHandle));
    if (!movies.count(movie)) return;
    movies[movie].window = windowHandle;
    movies[movie].status = 1;
}

void MovieDouble::pause(int movie) {
    calls.push_back("pause");
    if (movies.count(movie)) movies[movie].status = -1;
}

void MovieDouble::resume(int movie) {
    calls.push_back("resume");
    if (movies.count(movie)) movies[movie].status = 1;
}

void MovieDouble::stop(int movie) {
    calls.push_back("stop");
    if (movies.count(movie)) movies[movie].status = 0;
}

void MovieDouble::free(int movie) {
    calls.push_back("free");
    movies.erase(movie);
}

int64_t MovieDouble::status(int movie) { return movies.count(movie) ? movies[movie].status : 0; }

void MovieDouble::seek(int movie, int64_t frame) {
    calls.push_back("seek " + std::to_string(frame));
    // One field holds both state and frame: play and resume set 1, pause -1, stop 0 and a seek the
    // frame itself, so after a seek to 50 the status reads 50.
    if (movies.count(movie)) movies[movie].status = frame;
}

void MovieDouble::setAudio(int movie, int volume, int balance) {
    calls.push_back("audio " + std::to_string(volume) + " " + std::to_string(balance));
    if (movies.count(movie)) movies[movie].volume = volume;
}

void MovieDouble::resize(int movie, int x, int y, int width, int height) {
    calls.push_back("resize " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                    std::to_string(height));
    (void)movie;
}

bool MovieDouble::exists(int movie) { return movies.count(movie) != 0; }
void MovieDouble::freeAll() { movies.clear(); }

int MixerDouble::setVolume(uint32_t value) {
    // A write is recorded even when the mixer is broken; only `raw` stays as it was.
    writes.push_back(value);
    if (broken) return 1;
    raw = value;
    return 0;
}

bool KeyStateDouble::pressed(int virtualKey) {
    // Erasing from the multiset removes all presses of this key and must come before the test of
    // `held`: inside the `||` it would be skipped for a held key, and the press would be reported
    // again later.
    const bool since = pressedOnce.erase(virtualKey) != 0;
    return held.count(virtualKey) != 0 || since;
}

int KeyStateDouble::unclaimedPresses(int virtualKey) {
    const int presses = static_cast<int>(pressedOnce.erase(virtualKey));
    // Two presses of a key give 2, and the next call 0. A key held down counts as 1 only when no
    // press is waiting, so held plus two presses is still 2.
    return presses > 0 ? presses : static_cast<int>(held.count(virtualKey));
}

TestPlatform::TestPlatform() {
    resetPlayerState();
    // The platform is handed the addresses of this object's members, so the bundle must stay in
    // place while it is installed.
    installPlatform(Platform{&toolkit, &device, &sound, &movie, &mixer, &keys, &instance, &shell, &clock});
}

// The body runs before the members are destroyed, so the installed platform is replaced while the
// doubles still exist.
TestPlatform::~TestPlatform() { installPlatform(Platform{}); }

}  // namespace orlina::testing
