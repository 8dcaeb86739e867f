/*
 * Turns a song notice into calls to the notification server, one at a time and without blocking.
 * send stores the notice in waiting_, and startNext either asks for the server's capabilities or
 * sends the notice; the handler of each answer frees the slot and, unless the notice was dropped,
 * calls startNext again. A non-null call_ marks a call under way, so the handlers clear it before
 * anything new starts. No lock guards this state, since one thread makes the calls and handles the
 * answers.
 */
#include "platform/dbus/notification_sender.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/texts.h"
#include "platform/file_uri.h"
#include "platform/linux/display_text.h"

namespace orlina {

namespace {

constexpr const char* ServerName = "org.freedesktop.Notifications";
constexpr const char* ServerPath = "/org/freedesktop/Notifications";
constexpr const char* ServerInterface = "org.freedesktop.Notifications";
// A server answers at once. One that has not answered within two seconds is stuck, and the
// next song's notification, which waits for that answer, would come too late to be of use.
constexpr uint64_t CallTimeoutUs = 2'000'000;
// The name the desktop entry and its icons are installed under.
constexpr const char* DesktopEntry = "orlina-player";

// Works byte by byte in one pass, so an ampersand is escaped exactly once: R&B becomes R&amp;B.
// The bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string escapedMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// The separator is added only once some text stands before it, so a notice without artists gives
// an empty body.
std::string bodyOf(const SongNotice& notice, bool markup) {
    std::string artists;
    for (const std::string& artist : notice.artists) {
        if (!artists.empty()) artists += ", ";
        artists += displayText(artist);
    }
    return markup ? escapedMarkup(artists) : artists;
}

NotificationSender& sender(void* self) { return *static_cast<NotificationSender*>(self); }

}  // namespace

// A notice still waiting is overwritten: with A's Notify under way, B waits, C replaces B, and C
// goes out after A's answer.
void NotificationSender::send(sd_bus* bus, const SongNotice& notice) {
    bus_ = bus;
    waiting_ = notice;
    if (!call_) startNext();
}

// Dropping the slot cancels the pending call. The unref returns null, so a second abandon, as from
// the destructor, does nothing.
void NotificationSender::abandon() {
    call_ = sd_bus_slot_unref(call_);
    waiting_.reset();
}

void NotificationSender::startNext() {
    if (!waiting_) return;
    // The notice stays in waiting_ while the server is asked, so a newer one can still replace it.
    if (!bodyMarkup_) {
        askCapabilities();
        return;
    }
    SongNotice notice = std::move(*waiting_);
    waiting_.reset();
    notify(notice);
}

void NotificationSender::finishCall() { call_ = sd_bus_slot_unref(call_); }

void NotificationSender::askCapabilities() {
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, ServerName, ServerPath, ServerInterface, "GetCapabilities");
    if (r >= 0) r = sd_bus_call_async(bus_, &call_, call, onCapabilities, this, CallTimeoutUs);
    sd_bus_message_unref(call);
    // call_ is still null here, so no answer will come to send the notice; the next send asks
    // again.
    if (r < 0) waiting_.reset();
}

int NotificationSender::onCapabilities(sd_bus_message* reply, void* self, sd_bus_error*) {
    NotificationSender& me = sender(self);
    me.finishCall();
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        me.waiting_.reset();
        return 0;
    }
    bool markup = false;
    if (sd_bus_message_enter_container(reply, 'a', "s") > 0) {
        const char* capability = nullptr;
        while (sd_bus_message_read(reply, "s", &capability) > 0)
            if (std::strcmp(capability, "body-markup") == 0) markup = true;
    }
    me.bodyMarkup_ = markup;
    me.startNext();
    return 0;
}

void NotificationSender::notify(const SongNotice& notice) {
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, ServerName, ServerPath, ServerInterface, "Notify");
    if (r >= 0)
        r = sd_bus_message_append(call, "susss", ProductName, shownId_, DesktopEntry, displayText(notice.title).c_str(),
                                  bodyOf(notice, *bodyMarkup_).c_str());
    // There are no actions, but the signature of Notify still needs the empty array.
    if (r >= 0) r = sd_bus_message_append(call, "as", 0);
    if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
    if (r >= 0 && !notice.artPath.empty())
        r = sd_bus_message_append(call, "{sv}", "image-path", "s", pathToFileUri(notice.artPath).c_str());
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", "desktop-entry", "s", DesktopEntry);
    // A chime on every song change would play over the music.
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", "suppress-sound", "b", 1);
    if (r >= 0) r = sd_bus_message_close_container(call);
    if (r >= 0) r = sd_bus_message_append(call, "i", -1);  // the server's own display time
    if (r >= 0) r = sd_bus_call_async(bus_, &call_, call, onNotified, this, CallTimeoutUs);
    sd_bus_message_unref(call);
}

int NotificationSender::onNotified(sd_bus_message* reply, void* self, sd_bus_error*) {
    NotificationSender& me = sender(self);
    me.finishCall();
    uint32_t id = 0;
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        // The server that comes next may be another one, with other capabilities.
        me.bodyMarkup_.reset();
    } else if (sd_bus_message_read(reply, "u", &id) > 0) {
        // Kept for the next Notify, which passes it as the id to replace, so that song changes do
        // not pile up notifications.
        me.shownId_ = id;
    }
    me.startNext();
    return 0;
}

}  // namespace orlina
