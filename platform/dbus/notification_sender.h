// The player's song notifications to the desktop's notification server
// (org.freedesktop.Notifications), sent over a connection that another class serves: every call
// here is made on the thread that processes that connection, and none waits for an answer.
//
// One call is under way at a time. The server's answer to a notification carries the id that
// the next one replaces, so a notification asked for meanwhile waits for that answer; only the
// newest one waits. Before the first notification the server is asked whether it reads markup
// in the body, since a body written for one that does not would show its escapes. A call that
// fails (no server on the bus, a refusal, no answer in time) drops its notification silently.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>

#include "platform/desktop_notifier.h"

namespace orlina {

class NotificationSender {
public:
    NotificationSender() = default;
    ~NotificationSender() { abandon(); }
    NotificationSender(const NotificationSender&) = delete;
    NotificationSender& operator=(const NotificationSender&) = delete;

    void send(sd_bus* bus, const SongNotice& notice);
    // Lets go of the call under way, whose answer is then never handled; before the connection
    // closes.
    void abandon();

private:
    static int onCapabilities(sd_bus_message* reply, void* self, sd_bus_error*);
    static int onNotified(sd_bus_message* reply, void* self, sd_bus_error*);
    void startNext();
    void askCapabilities();
    void notify(const SongNotice& notice);
    // The call's answer has come: its slot goes, and a notification waiting is sent.
    void finishCall();

    sd_bus* bus_ = nullptr;
    sd_bus_slot* call_ = nullptr;  // the call under way
    std::optional<SongNotice> waiting_;
    std::optional<bool> bodyMarkup_;  // unknown until the server has said
    uint32_t shownId_ = 0;            // the server's id of the notification it shows; 0: none
};

}  // namespace orlina
