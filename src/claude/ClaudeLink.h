#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orlavo {

namespace Files {
struct Version;
}

// Whether this copy is Claude Code's status-line command, and the edit of Claude Code's
// settings that installs or removes it. Holds no state: every call reads the files afresh.
class ClaudeLink {
  public:
    enum class State { connected, available, moved, needsMove, otherStatusLine, noClaude };

    // Why the settings file is left alone whatever its status line says; the state is then
    // `otherStatusLine`.
    enum class Reason {
        none,
        // It can't be read, isn't JSON or isn't an object.
        unreadable,
        // Writing it back would change a value: a duplicate key, an integer beyond 64 bits, a
        // number with more digits than a double keeps.
        inexact,
    };

    struct Status {
        State state = State::noClaude;
        Reason reason = Reason::none;

        friend bool operator==(const Status&, const Status&) = default;
    };

    // What the link depends on outside the files; `current()` reads the running process, `demo`
    // is its "--demo".
    struct Environment {
        std::filesystem::path home;
        std::string executablePath;
        bool demo = false;

        static Environment current(bool demo);
    };

    // Runs in each attempt of an edit right after the settings were read, before anything is
    // written; tests put another writer there. Given the attempt, from 0.
    using AfterRead = std::function<void(int attempt)>;

    explicit ClaudeLink(Environment environment, AfterRead afterRead = {});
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

    Status status() const;
    State state() const { return status().state; }
    bool connect() const;
    bool disconnect() const;

    // An edit reads the settings this many times at most when another program keeps changing them.
    static constexpr int kEditAttempts = 3;

  private:
    enum class Edit { connect, disconnect };
    // One reading of the settings: its status and, when it may be edited, its object.
    struct Reading {
        Status status;
        std::optional<nlohmann::json> document;
    };

    Reading judge(const Files::Version& file) const;
    static bool allows(Edit edit, State state);
    bool edit(Edit edit) const;

    Environment environment_;
    AfterRead afterRead_;
};

const char* toString(ClaudeLink::State state);
const char* toString(ClaudeLink::Reason reason);

} // namespace orlavo
