/*
 * Decides how this program stands as Claude Code's status-line command, and installs or removes it
 * by editing ~/.claude/settings.json. state() classifies from the executable path, the demo flag
 * and the settings' statusLine entry. connect() and disconnect() check that state, re-read the
 * settings, change only the statusLine key and write the whole object back. Every write first
 * copies the settings to a backup that is made once and never replaced, then replaces the file
 * atomically. Nothing is cached, so each call sees the files as they are now.
 */
#include "shell/ClaudeLink.h"

#include <algorithm>

#include "core/JsonValue.h"
#include "platform/Files.h"
#include "platform/ProcessInfo.h"

namespace orlavo {

namespace {

constexpr std::string_view kStatusLineFlag = "--statusline";
constexpr std::string_view kProductWord = "Orlavo";
// The kernel's mark on /proc/self/exe once the running binary was replaced or removed.
constexpr std::string_view kDeletedMark = " (deleted)";

} // namespace

ClaudeLink::Environment ClaudeLink::Environment::current(bool demo) {
    return Environment{ProcessInfo::home(), ProcessInfo::executablePath(), demo};
}

ClaudeLink::ClaudeLink(Environment environment) : environment_(std::move(environment)) {}

ClaudeLink ClaudeLink::current(bool demo) {
    return ClaudeLink(Environment::current(demo));
}

std::filesystem::path ClaudeLink::settings() const {
    return environment_.home / ".claude" / "settings.json";
}

std::filesystem::path ClaudeLink::file() const {
    return limitsFile(environment_.home);
}

std::filesystem::path ClaudeLink::limitsFile(const std::filesystem::path& home) {
    // Not $XDG_DATA_HOME: the status-line process inherits Claude Code's environment and the
    // panel the desktop's, and both must name the same file.
    return home / ".local" / "share" / "Orlavo" / "claude-limits.json";
}

std::filesystem::path ClaudeLink::backup() const {
    return settings().parent_path() / "settings.json.orlavo-backup";
}

bool ClaudeLink::temporaryLocation() const {
    const std::string_view path = environment_.executablePath;
    return path.starts_with("/Volumes/") || path.find("/AppTranslocation/") != std::string_view::npos ||
           path.starts_with("/tmp/.mount_");
}

std::string ClaudeLink::statusLineCommand() const {
    std::string command = "'";
    // Single-quote shell quoting: each quote in the path becomes '\'' (close, escaped quote,
    // reopen), so a path such as /opt/it's/Orlavo gives '/opt/it'\''s/Orlavo' --statusline.
    for (const char c : environment_.executablePath) {
        if (c == '\'') {
            command += "'\\''";
        } else {
            command += c;
        }
    }
    command += "' ";
    command += kStatusLineFlag;
    return command;
}

std::optional<nlohmann::json> ClaudeLink::readSettings() const {
    const Files::ReadResult file = Files::read(settings());
    switch (file.status) {
    case Files::ReadStatus::missing:
        // A missing file reads as an empty object, so connecting creates the file holding only the
        // statusLine entry.
        return nlohmann::json::object();
    case Files::ReadStatus::unreadable:
        return std::nullopt;
    case Files::ReadStatus::ok:
        break;
    }
    auto document = parseJsonDocument(file.bytes);
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    return document;
}

ClaudeLink::State ClaudeLink::state() const {
    // Demo mode always reports available, but connect() refuses demo, so nothing is written.
    if (environment_.demo) {
        return State::available;
    }
    if (!Files::isFolder(settings().parent_path())) {
        return State::noClaude;
    }
    const auto document = readSettings();
    // Settings that can't be read or parsed count as another tool's status line, which makes
    // connect() refuse rather than overwrite them.
    if (!document) {
        return State::otherStatusLine;
    }
    const nlohmann::json* statusLine = jsonMember(*document, "statusLine");
    if (!statusLine || !statusLine->is_object()) {
        return temporaryLocation() ? State::needsMove : State::available;
    }
    const nlohmann::json* command = jsonMember(*statusLine, "command");
    if (!command || !command->is_string()) {
        return State::otherStatusLine;
    }
    const auto& text = command->get_ref<const std::string&>();
    // A command counts as this program's only if it ends with the flag and contains the product
    // word; an exact match with this copy's command is connected, and any other such command is a
    // copy at another path.
    if (!text.ends_with(kStatusLineFlag) || text.find(kProductWord) == std::string::npos) {
        return State::otherStatusLine;
    }
    if (text == statusLineCommand()) {
        return State::connected;
    }
    return temporaryLocation() ? State::needsMove : State::moved;
}

bool ClaudeLink::connect() const {
    // A replaced binary's path would never run.
    if (temporaryLocation() || environment_.demo || environment_.executablePath.empty() ||
        environment_.executablePath.ends_with(kDeletedMark)) {
        return false;
    }
    const State current = state();
    if (current != State::connected && current != State::available && current != State::moved) {
        return false;
    }
    // The settings are read again after state(); only the statusLine key is set, and the other
    // keys are written back as read.
    auto document = readSettings();
    if (!document) {
        return false;
    }
    (*document)["statusLine"] = {{"type", "command"}, {"command", statusLineCommand()}};
    return write(*document);
}

bool ClaudeLink::disconnect() const {
    const State current = state();
    if (current != State::connected && current != State::moved) {
        return false;
    }
    auto document = readSettings();
    if (!document) {
        return false;
    }
    document->erase("statusLine");
    // Removal comes before the write, so the limits file is gone even when the write then fails.
    Files::remove(file());
    return write(*document);
}

bool ClaudeLink::write(const nlohmann::json& document) const {
    std::string bytes;
    try {
        // dump throws for strings that aren't valid UTF-8; that fails the write before any file is
        // touched.
        bytes = document.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    // The one-time backup: nothing to copy when there is no file yet, and an existing backup
    // is never replaced. A failed copy doesn't stop the edit.
    Files::copyWithoutReplacing(settings(), backup());
    return Files::writeAtomically(settings(), bytes, Files::Durability::flushed);
}

const char* toString(ClaudeLink::State state) {
    switch (state) {
    case ClaudeLink::State::connected:
        return "connected";
    case ClaudeLink::State::available:
        return "available";
    case ClaudeLink::State::moved:
        return "moved";
    case ClaudeLink::State::needsMove:
        return "needsMove";
    case ClaudeLink::State::otherStatusLine:
        return "otherStatusLine";
    case ClaudeLink::State::noClaude:
        return "noClaude";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

} // namespace orlavo
