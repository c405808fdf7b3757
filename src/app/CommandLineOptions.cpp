#include "app/CommandLineOptions.h"

#include <algorithm>
#include <string_view>

namespace orlavo {

namespace {

constexpr std::string_view kShelf = "--shelf=";
constexpr std::string_view kSettings = "--settings";
constexpr std::string_view kConnectClaude = "--connect-claude";
constexpr std::string_view kExpanded = "--expanded";

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// Reads the start-up requests from `arguments`, from `first` on. Strict reading, of a hand-over,
// refuses anything that is not a request and takes one absolute path from each "--shelf="; otherwise
// the first "--shelf=" lists paths split at commas, relative ones taken from the current folder.
std::optional<CommandLineOptions> read(const std::vector<std::string>& arguments, std::size_t first,
                                       const std::filesystem::path& currentFolder, bool strict) {
    CommandLineOptions options;
    bool shelfSeen = false;
    for (std::size_t index = first; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (strict && argument.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        if (argument.starts_with(kShelf)) {
            if (strict) {
                // One absolute path each, commas and all: the launch resolved and split them.
                const std::filesystem::path path(argument.substr(kShelf.size()));
                if (!path.is_absolute()) {
                    return std::nullopt;
                }
                options.shelf.push_back(path);
                continue;
            }
            if (shelfSeen) {
                continue;
            }
            shelfSeen = true;
            for (const std::string& piece : split(argument.substr(kShelf.size()), ',')) {
                const std::filesystem::path path(piece);
                options.shelf.push_back(path.is_absolute() ? path : currentFolder / path);
            }
        } else if (argument == kConnectClaude) {
            options.connectClaude = true;
        } else if (argument == kExpanded) {
            options.expanded = true;
        } else if (argument.starts_with(kSettings)) {
            if (options.settings) {
                continue;
            }
            options.settings = true;
            const std::vector<std::string> pieces = split(argument, '=');
            if (!pieces.empty() && pieces.back() != kSettings) {
                options.settingsTab = pieces.back();
            }
        } else if (argument == "--statusline" && !strict) {
            options.statusLine = true;
        } else if (argument == "--demo" && !strict) {
            options.demo = true;
        } else if (strict) {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

CommandLineOptions CommandLineOptions::parse(const std::vector<std::string>& arguments,
                                             const std::filesystem::path& currentFolder) {
    // The program path is not an option.
    return *read(arguments, 1, currentFolder, false);
}

bool CommandLineOptions::requestsSomething() const {
    return !shelf.empty() || connectClaude || expanded || settings;
}

std::vector<std::string> CommandLineOptions::handOver() const {
    std::vector<std::string> arguments;
    for (const std::filesystem::path& path : shelf) {
        // Each file its own argument, never joined: a path may hold commas. A path no folder could
        // resolve means nothing to another process.
        if (path.is_absolute()) {
            arguments.push_back(std::string(kShelf) + path.string());
        }
    }
    if (connectClaude) {
        arguments.emplace_back(kConnectClaude);
    }
    if (expanded) {
        arguments.emplace_back(kExpanded);
    }
    if (settings) {
        arguments.push_back(std::string(kSettings) + (settingsTab ? "=" + *settingsTab : ""));
    }
    return arguments;
}

std::optional<CommandLineOptions>
CommandLineOptions::fromHandOver(const std::vector<std::string>& arguments) {
    return read(arguments, 0, {}, true);
}

} // namespace orlavo
