#include "app/SessionDisplay.h"

#include <algorithm>
#include <string_view>

namespace orlavo {

namespace {

bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// ":0.0" and ":0" are one display; the screen after the last colon's dot is dropped.
std::string withoutScreen(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    const std::size_t dot = colon == std::string_view::npos ? colon : display.find('.', colon);
    return std::string(display.substr(0, dot));
}

} // namespace

std::optional<std::string> forcedQtPlatform(const char* qtPlatform, const char* sessionType,
                                            const char* waylandDisplay, const char* display) {
    if (isSet(qtPlatform) || !isSet(display)) {
        return std::nullopt;
    }
    const bool wayland =
        isSet(waylandDisplay) || (isSet(sessionType) && std::string_view(sessionType) == "wayland");
    if (!wayland) {
        return std::nullopt;
    }
    return "xcb";
}

std::string sessionDisplay(const char* qtPlatform, const char* waylandDisplay, const char* display) {
    // Qt takes the first of a ";" list, its arguments after a ":".
    std::string_view platform = isSet(qtPlatform) ? qtPlatform : "";
    platform = platform.substr(0, platform.find(';'));
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb" || (platform.empty() && isSet(display))) {
        return isSet(display) ? withoutScreen(display) : std::string();
    }
    const bool wayland = platform.starts_with("wayland");
    if (isSet(waylandDisplay) && (wayland || platform.empty())) {
        return waylandDisplay;
    }
    if (wayland) {
        return "wayland-0";
    }
    return {};
}

bool displayFound(const char* qtPlatform, const char* waylandDisplay, const char* display) {
    if (!isSet(qtPlatform)) {
        return isSet(display) || isSet(waylandDisplay);
    }
    // Qt tries each platform of a ";" list in turn; Wayland's own falls back to "wayland-0".
    std::string_view platforms = qtPlatform;
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view platform = platforms.substr(0, std::min(platforms.find(':'), end));
        if (!platform.empty() && (platform != "xcb" || isSet(display))) {
            return true;
        }
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
    }
    return false;
}

} // namespace orlavo
