#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orlavo {

// Whether this copy is Claude Code's status-line command, and the edit of Claude Code's
// settings that installs or removes it. Holds no state: every call reads the files afresh.
class ClaudeLink {
  public:
    enum class State { connected, available, moved, needsMove, otherStatusLine, noClaude };

    // What the link depends on outside the files; `current()` reads the running process, `demo`
    // is its "--demo".
    struct Environment {
        std::filesystem::path home;
        std::string executablePath;
        bool demo = false;

        static Environment current(bool demo);
    };

    explicit ClaudeLink(Environment environment);
    static ClaudeLink current(bool demo);

    // Claude Code's settings file.
    std::filesystem::path settings() const;
    // The limits file the status-line command writes and the usage scanner reads.
    std::filesystem::path file() const;
    static std::filesystem::path limitsFile(const std::filesystem::path& home);
    std::filesystem::path backup() const;

    // Runs from a disk image, a translocated copy or an AppImage mount: a path that won't last.
    bool temporaryLocation() const;
    // The exact command this copy installs: the quoted executable path and " --statusline".
    std::string statusLineCommand() const;

    State state() const;
    bool connect() const;
    bool disconnect() const;

  private:
    // The settings as an object: a missing file is empty; nothing when the file exists but
    // can't be read or isn't a JSON object, so it is never rewritten as if empty.
    std::optional<nlohmann::json> readSettings() const;
    bool write(const nlohmann::json& document) const;

    Environment environment_;
};

const char* toString(ClaudeLink::State state);

} // namespace orlavo
