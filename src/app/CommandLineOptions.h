#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlavo {

// The process's options, read once at the entry: the role ("--statusline"), sample data ("--demo"),
// and the start-up requests the delegate applies, which a later launch hands to the running copy
// instead. Each option is looked for in the whole list; unknown arguments are ignored.
struct CommandLineOptions {
    bool statusLine = false;
    bool demo = false;
    // "--shelf=a,b": the files to put on the shelf, relative paths taken from the current folder.
    std::vector<std::filesystem::path> shelf;
    bool connectClaude = false;
    bool expanded = false;
    // "--settings" or "--settings=tab": open the settings window, on that tab when one is named.
    bool settings = false;
    std::optional<std::string> settingsTab;

    // `arguments` are the process's, the program path first.
    static CommandLineOptions parse(const std::vector<std::string>& arguments,
                                    const std::filesystem::path& currentFolder);

    // Whether a start-up request is made (shelf, link, expand or settings); a later launch with none
    // opens the workspace.
    bool requestsSomething() const;

    // The start-up requests as the running copy takes them from a later launch: no program path,
    // no "--demo" or "--statusline", and each absolute shelf path as a "--shelf=" of its own.
    std::vector<std::string> handOver() const;
    // A later launch's requests, read as untrusted input: nothing unless every argument is a
    // start-up request in the form `handOver` gives, with absolute paths and no NUL byte.
    static std::optional<CommandLineOptions> fromHandOver(const std::vector<std::string>& arguments);

    friend bool operator==(const CommandLineOptions&, const CommandLineOptions&) = default;
};

} // namespace orlavo
