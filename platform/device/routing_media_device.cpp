#include "platform/device/routing_media_device.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "platform/device/device_command.h"

namespace orlina {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

RoutingMediaDevice::RoutingMediaDevice(MediaDevice& engine, MediaDevice& fallback,
                                       std::function<bool(const std::string&)> engineTakes)
    : engine_(engine), fallback_(fallback), engineTakes_(std::move(engineTakes)) {}

MediaDevice* RoutingMediaDevice::deviceOf(const std::string& alias) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto route = routes_.find(alias);
    if (route != routes_.end()) return route->second;
    // A closed alias whose song moved on to its prepared file: the device that keeps it sounding
    // hears the command, which ends it, and answers that nothing is open.
    auto prepared = prepared_.find(alias);
    return prepared != prepared_.end() ? prepared->second.device : nullptr;
}

int RoutingMediaDevice::sendString(const std::string& text, char* reply, size_t size) {
    device::Command command;
    if (int code = device::parseCommand(text, command)) return code;
    if (command.verb == device::Verb::Open) return open(text, command.alias, command.path);
    MediaDevice* device = deviceOf(command.alias);
    if (!device) return device::ErrorNoSuchAlias;
    const int code = device->sendString(text, reply, size);
    if (command.verb == device::Verb::Close && code == device::DeviceOk) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_.erase(command.alias);
    }
    return code;
}

int RoutingMediaDevice::open(const std::string& text, const std::string& alias, const std::string& path) {
    MediaDevice* first = &engine_;
    std::vector<std::pair<MediaDevice*, std::string>> others;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (routes_.count(alias)) return device::ErrorAliasInUse;
        auto prepared = prepared_.find(alias);
        if (prepared != prepared_.end() && prepared->second.path == path) first = prepared->second.device;
        // What another device has prepared would go on sounding beside this song.
        for (auto it = prepared_.begin(); it != prepared_.end();) {
            if (it->second.device != first) {
                others.emplace_back(it->second.device, it->first);
                it = prepared_.erase(it);
            } else {
                ++it;
            }
        }
        routes_[alias] = first;
    }
    for (auto& [device, preparedAlias] : others) device->dropNext(preparedAlias);

    int code = first->sendString(text, nullptr, 0);
    // A file that is there but that the engine's decoders refuse is libmpv's; a missing file is
    // refused by both alike, without loading libmpv for it.
    if (code == device::ErrorCannotOpen && first == &engine_) {
        if (isRegularFile(path)) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                routes_[alias] = &fallback_;
            }
            code = fallback_.sendString(text, nullptr, 0);
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    prepared_.erase(alias);
    if (code != device::DeviceOk) routes_.erase(alias);
    return code;
}

bool RoutingMediaDevice::prepareNext(const std::string& alias, const std::string& path) {
    const std::string key = lower(alias);
    MediaDevice* device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto route = routes_.find(key);
        if (route == routes_.end()) return false;
        device = route->second;
    }
    // The file must be one its OPEN would send to the same device.
    if (!path.empty() && isRegularFile(path) && (device == &engine_) != engineTakes_(path)) {
        device->dropNext(alias);
        return false;
    }
    const bool prepared = device->prepareNext(alias, path);
    std::lock_guard<std::mutex> lock(mutex_);
    if (prepared) {
        prepared_[key] = {device, path};
    } else {
        prepared_.erase(key);
    }
    return prepared;
}

void RoutingMediaDevice::dropNext(const std::string& alias) {
    const std::string key = lower(alias);
    MediaDevice* device = deviceOf(key);
    if (device) device->dropNext(alias);
    std::lock_guard<std::mutex> lock(mutex_);
    prepared_.erase(key);
}

}  // namespace orlina
