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

// The platform Qt starts on: the first of a ";" list that can start (xcb needs a display;
// Wayland's own falls back to "wayland-0"), its arguments after a ":" left out. Empty when none
// is named, none when none can start.
std::optional<std::string_view> startingPlatform(const char* qtPlatform, const char* display) {
    std::string_view platforms = isSet(qtPlatform) ? qtPlatform : "";
    if (platforms.empty()) {
        return std::string_view();
    }
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view platform = platforms.substr(0, std::min(platforms.find(':'), end));
        if (!platform.empty() && (platform != "xcb" || isSet(display))) {
            return platform;
        }
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
    }
    return std::nullopt;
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
    const std::optional<std::string_view> platform = startingPlatform(qtPlatform, display);
    if (!platform) {
        return {};
    }
    if (*platform == "xcb" || (platform->empty() && isSet(display))) {
        return withoutScreen(display);
    }
    const bool wayland = platform->starts_with("wayland");
    if (isSet(waylandDisplay) && (wayland || platform->empty())) {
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
    return startingPlatform(qtPlatform, display).has_value();
}

} // namespace orlavo
