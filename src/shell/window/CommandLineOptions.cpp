/*
 * Parses start-up arguments into CommandLineOptions and decides which Qt platform to force from
 * environment values. Only the first "--shelf=" and the first "--settings" argument count; later
 * ones match no branch and are ignored.
 */
#include "shell/window/CommandLineOptions.h"

#include <string_view>

namespace orlavo {

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Empty pieces are dropped: "a,,b," splits into "a" and "b", and an empty text gives nothing.
    // The loop runs once past the last separator to take the final piece.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

} // namespace

CommandLineOptions CommandLineOptions::parse(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& currentFolder) {
    constexpr std::string_view kShelf = "--shelf=";
    constexpr std::string_view kSettings = "--settings";
    CommandLineOptions options;
    bool shelfSeen = false;
    // The program path is not an option.
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (!shelfSeen && argument.starts_with(kShelf)) {
            shelfSeen = true;
            for (const std::string& piece : split(argument.substr(kShelf.size()), ',')) {
                const std::filesystem::path path(piece);
                options.shelf.push_back(path.is_absolute() ? path : currentFolder / path);
            }
        } else if (argument == "--connect-claude") {
            options.connectClaude = true;
        } else if (argument == "--expanded") {
            options.expanded = true;
        } else if (!options.settings && argument.starts_with(kSettings)) {
            options.settings = true;
            // Splitting on '=' makes "--settings=privacy" name the tab "privacy", while
            // "--settings" and "--settings=" leave only the flag itself, so no tab.
            const std::vector<std::string> pieces = split(argument, '=');
            if (!pieces.empty() && pieces.back() != kSettings) {
                options.settingsTab = pieces.back();
            }
        }
    }
    return options;
}

std::optional<std::string> forcedQtPlatform(const char* qtPlatform, const char* sessionType,
                                            const char* waylandDisplay, const char* display) {
    // A chosen platform wins, and with no X11 display there is nothing to force; otherwise either
    // a Wayland socket or a session type of "wayland" counts as Wayland.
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

} // namespace orlavo
