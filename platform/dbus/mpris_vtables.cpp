/*
 * Translates between D-Bus messages and the player's snapshot and request types. Property reads
 * end in two getters, which append fixed values for the root interface and fields of the bus
 * object's current snapshot for the player interface. Method calls and property writes mostly
 * become a MediaControlRequest passed to the bus object's accept, so nothing here acts on the
 * player directly. The two tables tie names and D-Bus signatures to the handlers, and each
 * signature must match the types its handler reads or appends.
 */
#include "platform/dbus/mpris_vtables.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/texts.h"
#include "platform/linux/display_text.h"
#include "platform/file_uri.h"
#include "platform/dbus/sdbus_media_control_bus.h"

namespace orlina {

namespace {

using Kind = MediaControlRequest::Kind;

// The types the player opens: songs (MP3, WAVE, AIFF, Ogg, WMA), FLAC files and movies (AVI,
// MPEG and VOB, WMV, ASF, QuickTime). The desktop entry lists the same.
const char* const MimeTypes[] = {
    "audio/mpeg", "audio/x-wav", "audio/x-aiff", "audio/ogg", "audio/x-vorbis+ogg", "audio/x-ms-wma",
    "audio/flac", "video/x-msvideo", "video/mpeg", "video/x-ms-wmv", "application/vnd.ms-asf",
    "video/x-ms-asf", "video/quicktime", nullptr};

// The cast is right only because connect registers both tables with a pointer of exactly this
// class; a pointer to the base class given there would make it undefined.
SdbusMediaControlBus& owner(void* userdata) { return *static_cast<SdbusMediaControlBus*>(userdata); }

bool is(const char* property, const char* name) { return std::strcmp(property, name) == 0; }

const char* statusName(PlaybackStatus s) {
    switch (s) {
        case PlaybackStatus::Playing: return "Playing";
        case PlaybackStatus::Paused: return "Paused";
        default: return "Stopped";
    }
}

const char* loopName(LoopStatus l) {
    switch (l) {
        case LoopStatus::Track: return "Track";
        case LoopStatus::Playlist: return "Playlist";
        // LoopStatus::Off ends here. setPlayerProperty maps the same three words back, so the two
        // must change together.
        default: return "None";
    }
}

// --- Root interface -----------------------------------------------------------------------------

int getRootProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                    sd_bus_error*) {
    if (is(property, "Identity")) return sd_bus_message_append(reply, "s", ProductName);
    if (is(property, "DesktopEntry")) return sd_bus_message_append(reply, "s", "orlina-player");
    // For type b sd-bus takes an int from the variable arguments, so truth values are passed as 1
    // and 0.
    if (is(property, "CanQuit")) return sd_bus_message_append(reply, "b", 1);
    // The toolkit has no way to bring a window forward, so Raise is accepted and does nothing.
    if (is(property, "CanRaise")) return sd_bus_message_append(reply, "b", 0);
    if (is(property, "HasTrackList")) return sd_bus_message_append(reply, "b", 0);
    if (is(property, "SupportedUriSchemes")) return sd_bus_message_append(reply, "as", 1, "file");
    // The list is read up to its closing nullptr, which must stay last. The cast only satisfies
    // the char** parameter.
    if (is(property, "SupportedMimeTypes")) return sd_bus_message_append_strv(reply, const_cast<char**>(MimeTypes));
    // Each property in RootVtable has a branch above; one added to the table alone would fail here
    // on every read.
    return -ENOENT;
}

int onRaise(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

// Queues the request and answers the call, or answers with the bus's refusal.
int acceptAndReturn(sd_bus_message* m, void* userdata, const MediaControlRequest& request, sd_bus_error* error) {
    // On a refusal the negative code goes back to sd-bus, which answers with the filled error, so
    // no return may be sent as well. Success means that the request is queued, not that it has
    // been carried out.
    int r = owner(userdata).accept(request, error);
    if (r < 0) return r;
    return sd_bus_reply_method_return(m, "");
}

int onQuit(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    return acceptAndReturn(m, userdata, {.kind = Kind::Quit}, error);
}

// SD_BUS_VTABLE_PROPERTY_CONST promises a value that does not change, which holds because
// getRootProperty returns fixed ones. A property that can change needs another flag.
const sd_bus_vtable RootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", onRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", onQuit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Identity", "s", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanQuit", "b", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getRootProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

// --- Player interface ---------------------------------------------------------------------------

template <typename T>
int appendEntry(sd_bus_message* reply, const char* key, const char* type, T value) {
    // Builds one dictionary entry: a key and a variant around the value. The first failure skips
    // the remaining steps and is returned. The value passes through variable arguments, so T must
    // fit the type string: int64_t for x, int32_t for i, a char pointer for s and o.
    int r = sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(reply, "s", key);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'v', type);
    if (r >= 0) r = sd_bus_message_append(reply, type, value);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

// An array needs a third container inside the variant, which appendEntry does not build. The
// closes run from the inside out: array, variant, entry.
int appendArtists(sd_bus_message* reply, const std::vector<std::string>& artists) {
    int r = sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(reply, "s", "xesam:artist");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'v', "as");
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "s");
    for (size_t i = 0; r >= 0 && i < artists.size(); ++i) r = sd_bus_message_append(reply, "s", displayText(artists[i]).c_str());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

int appendMetadata(sd_bus_message* reply, const MediaControlSnapshot& s) {
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    // Without a track id the reply is a valid, empty dictionary. The path is checked first because
    // appending an invalid one as type o fails, which would cost the caller the whole reply.
    if (r >= 0 && !s.trackId.empty() && sd_bus_object_path_is_valid(s.trackId.c_str())) {
        r = appendEntry(reply, "mpris:trackid", "o", s.trackId.c_str());
        if (r >= 0) r = appendEntry(reply, "mpris:length", "x", static_cast<int64_t>(s.lengthUs));
        // D-Bus strings end at the first NUL: a tag padded with NULs ends there too.
        if (r >= 0) r = appendEntry(reply, "xesam:title", "s", displayText(s.title).c_str());
        // From here on a field without a value is left out, not sent empty. The temporary string
        // behind c_str() lives until appendEntry has returned, and by then sd-bus has copied the
        // text.
        if (r >= 0 && !s.path.empty()) r = appendEntry(reply, "xesam:url", "s", pathToFileUri(s.path).c_str());
        if (r >= 0 && !s.artists.empty()) r = appendArtists(reply, s.artists);
        if (r >= 0 && !s.album.empty()) r = appendEntry(reply, "xesam:album", "s", displayText(s.album).c_str());
        if (r >= 0 && s.trackNumber > 0) r = appendEntry(reply, "xesam:trackNumber", "i", static_cast<int32_t>(s.trackNumber));
        if (r >= 0 && !s.artPath.empty()) r = appendEntry(reply, "mpris:artUrl", "s", pathToFileUri(s.artPath).c_str());
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

// Also supplies the values inside PropertiesChanged. The snapshot is read without a lock because
// served_ is written only on the bus thread, where this runs.
int getPlayerProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                      void* userdata, sd_bus_error*) {
    const MediaControlSnapshot& s = owner(userdata).current();
    if (is(property, "PlaybackStatus")) return sd_bus_message_append(reply, "s", statusName(s.status));
    if (is(property, "LoopStatus")) return sd_bus_message_append(reply, "s", loopName(s.loop));
    // There is a single speed, so the range has equal ends; setPlayerProperty accepts 1.0 and
    // nothing else.
    if (is(property, "Rate") || is(property, "MinimumRate") || is(property, "MaximumRate"))
        return sd_bus_message_append(reply, "d", 1.0);
    if (is(property, "Shuffle")) return sd_bus_message_append(reply, "b", s.shuffle ? 1 : 0);
    if (is(property, "Metadata")) return appendMetadata(reply, s);
    if (is(property, "Volume")) return sd_bus_message_append(reply, "d", s.volume);
    // The position of the last published snapshot, so it moves only as often as the main thread
    // publishes.
    if (is(property, "Position")) return sd_bus_message_append(reply, "x", static_cast<int64_t>(s.positionUs));
    if (is(property, "CanGoNext")) return sd_bus_message_append(reply, "b", s.canGoNext ? 1 : 0);
    if (is(property, "CanGoPrevious")) return sd_bus_message_append(reply, "b", s.canGoPrevious ? 1 : 0);
    if (is(property, "CanPlay")) return sd_bus_message_append(reply, "b", s.canPlay ? 1 : 0);
    if (is(property, "CanPause")) return sd_bus_message_append(reply, "b", s.canPause ? 1 : 0);
    if (is(property, "CanSeek")) return sd_bus_message_append(reply, "b", s.canSeek ? 1 : 0);
    if (is(property, "CanControl")) return sd_bus_message_append(reply, "b", 1);
    return -ENOENT;
}

// Turns a written value into a request and leaves the snapshot alone: a read straight after the
// write still gives the old value, until the main thread publishes a new one.
int setPlayerProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* value,
                      void* userdata, sd_bus_error* error) {
    MediaControlRequest request;
    if (is(property, "Volume")) {
        double v = 0;
        int r = sd_bus_message_read(value, "d", &v);
        if (r < 0) return r;
        // Refuses NaN and both infinities. Finite values go on unchanged, so 1.5 or -0.2 also
        // reaches the queue.
        if (!std::isfinite(v)) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "Volume must be a number");
        request = {.kind = Kind::SetVolume, .volume = v};
    } else if (is(property, "Shuffle")) {
        // sd-bus stores a value of type b as an int; a bool here would be too small for what it
        // writes.
        int b = 0;
        int r = sd_bus_message_read(value, "b", &b);
        if (r < 0) return r;
        request = {.kind = Kind::SetShuffle, .shuffle = b != 0};
    } else if (is(property, "LoopStatus")) {
        const char* text = nullptr;
        int r = sd_bus_message_read(value, "s", &text);
        if (r < 0) return r;
        LoopStatus loop;
        if (is(text, "None")) loop = LoopStatus::Off;
        else if (is(text, "Track")) loop = LoopStatus::Track;
        else if (is(text, "Playlist")) loop = LoopStatus::Playlist;
        else return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "LoopStatus is None, Track or Playlist");
        request = {.kind = Kind::SetLoopStatus, .loop = loop};
    } else if (is(property, "Rate")) {
        double v = 0;
        int r = sd_bus_message_read(value, "d", &v);
        if (r < 0) return r;
        // Writing the one supported rate succeeds without queuing anything, even while the main
        // loop is held, because this branch returns before accept.
        if (v != 1.0) return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "The player plays at rate 1.0 only");
        return 0;
    } else {
        return -ENOENT;
    }
    return owner(userdata).accept(request, error);
}

// The handlers from here to onPlay take no arguments and differ only in the kind they queue. Next
// is queued even when canGoNext is false, as the snapshot is not consulted.
int onNext(sd_bus_message* m, void* u, sd_bus_error* e) { return acceptAndReturn(m, u, {.kind = Kind::Next}, e); }
int onPrevious(sd_bus_message* m, void* u, sd_bus_error* e) {
    return acceptAndReturn(m, u, {.kind = Kind::Previous}, e);
}
int onPause(sd_bus_message* m, void* u, sd_bus_error* e) { return acceptAndReturn(m, u, {.kind = Kind::Pause}, e); }
int onPlayPause(sd_bus_message* m, void* u, sd_bus_error* e) {
    return acceptAndReturn(m, u, {.kind = Kind::PlayPause}, e);
}
int onStop(sd_bus_message* m, void* u, sd_bus_error* e) { return acceptAndReturn(m, u, {.kind = Kind::Stop}, e); }
int onPlay(sd_bus_message* m, void* u, sd_bus_error* e) { return acceptAndReturn(m, u, {.kind = Kind::Play}, e); }

// The offset is relative and in microseconds: -5000000 asks for five seconds back.
int onSeek(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    int64_t offset = 0;
    int r = sd_bus_message_read(m, "x", &offset);
    if (r < 0) return r;
    return acceptAndReturn(m, userdata, {.kind = Kind::Seek, .micros = offset}, error);
}

// Here the position is absolute. The caller's track id travels with it and is not compared with
// the current track on this thread.
int onSetPosition(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    const char* track = nullptr;
    int64_t position = 0;
    int r = sd_bus_message_read(m, "ox", &track, &position);
    if (r < 0) return r;
    return acceptAndReturn(m, userdata, {.kind = Kind::SetPosition, .micros = position, .trackId = track}, error);
}

int onOpenUri(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    const char* uri = nullptr;
    int r = sd_bus_message_read(m, "s", &uri);
    if (r < 0) return r;
    std::string path;
    // Converting before queuing lets the caller hear of an unusable URI at once. It also precedes
    // the check in accept, so such a URI gets the invalid-arguments error even while the main loop
    // is held.
    if (!fileUriToPath(uri, path))
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "Only local file:// URIs can be opened: %s", uri);
    return acceptAndReturn(m, userdata, {.kind = Kind::OpenUri, .path = path}, error);
}

// Makes PropertiesChanged carry the new value, not just the name. publish may note only names with
// this flag: sd-bus refuses to emit others, and emitPending would take that error for a lost
// connection.
constexpr uint64_t Changes = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// The SD_BUS_PARAM names only serve introspection. Seeked has no handler here: emitPending sends
// it, and its type x must match the int64_t passed there. Rate is never signalled, as publish does
// not note it.
const sd_bus_vtable PlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", onNext, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", onPrevious, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", onPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", onPlayPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", onStop, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", onPlay, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("Seek", "x", SD_BUS_PARAM(Offset), "", , onSeek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("SetPosition", "ox", SD_BUS_PARAM(TrackId) SD_BUS_PARAM(Position), "", , onSetPosition,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_NAMES("OpenUri", "s", SD_BUS_PARAM(Uri), "", , onOpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL_WITH_NAMES("Seeked", "x", SD_BUS_PARAM(Position), 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getPlayerProperty, 0, Changes),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", getPlayerProperty, setPlayerProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Rate", "d", getPlayerProperty, setPlayerProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", getPlayerProperty, setPlayerProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getPlayerProperty, 0, Changes),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getPlayerProperty, setPlayerProperty, 0,
                             Changes | SD_BUS_VTABLE_UNPRIVILEGED),
    // Position changes all the time: listeners ask for it, and hear of jumps through Seeked.
    SD_BUS_PROPERTY("Position", "x", getPlayerProperty, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", getPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", getPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", getPlayerProperty, 0, Changes),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getPlayerProperty, 0, Changes),
    SD_BUS_PROPERTY("CanPlay", "b", getPlayerProperty, 0, Changes),
    SD_BUS_PROPERTY("CanPause", "b", getPlayerProperty, 0, Changes),
    SD_BUS_PROPERTY("CanSeek", "b", getPlayerProperty, 0, Changes),
    SD_BUS_PROPERTY("CanControl", "b", getPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

}  // namespace

// sd-bus keeps the pointer it is given, so the tables must outlive the registered slots; static
// storage sees to that.
const sd_bus_vtable* mprisRootVtable() { return RootVtable; }
const sd_bus_vtable* mprisPlayerVtable() { return PlayerVtable; }

}  // namespace orlina
