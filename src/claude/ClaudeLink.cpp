#include "claude/ClaudeLink.h"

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

ClaudeLink::ClaudeLink(Environment environment, AfterRead afterRead)
    : environment_(std::move(environment)), afterRead_(std::move(afterRead)) {}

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

ClaudeLink::Reading ClaudeLink::judge(const Files::Version& file) const {
    Reading reading;
    switch (file.status) {
    case Files::ReadStatus::missing:
        reading.document = nlohmann::json::object();
        break;
    case Files::ReadStatus::unreadable:
        reading.status = {State::otherStatusLine, Reason::unreadable};
        return reading;
    case Files::ReadStatus::ok:
        reading.document = parseJsonDocument(file.bytes);
        if (!reading.document || !reading.document->is_object()) {
            reading.document.reset();
            reading.status = {State::otherStatusLine, Reason::unreadable};
            return reading;
        }
        if (!writesBackExactly(file.bytes)) {
            reading.document.reset();
            reading.status = {State::otherStatusLine, Reason::inexact};
            return reading;
        }
        break;
    }
    const nlohmann::json* statusLine = jsonMember(*reading.document, "statusLine");
    if (!statusLine || !statusLine->is_object()) {
        reading.status.state = temporaryLocation() ? State::needsMove : State::available;
        return reading;
    }
    const nlohmann::json* command = jsonMember(*statusLine, "command");
    if (!command || !command->is_string()) {
        reading.status.state = State::otherStatusLine;
        return reading;
    }
    const auto& text = command->get_ref<const std::string&>();
    // The command this copy installs is ours even where its path lacks the product word.
    if (text == statusLineCommand()) {
        reading.status.state = State::connected;
    } else if (!text.ends_with(kStatusLineFlag) || text.find(kProductWord) == std::string::npos) {
        reading.status.state = State::otherStatusLine;
    } else {
        reading.status.state = temporaryLocation() ? State::needsMove : State::moved;
    }
    return reading;
}

ClaudeLink::Status ClaudeLink::status() const {
    if (environment_.demo) {
        return {State::available, Reason::none};
    }
    if (!Files::isFolder(settings().parent_path())) {
        return {State::noClaude, Reason::none};
    }
    return judge(Files::readVersion(settings())).status;
}

bool ClaudeLink::connect() const {
    // A replaced binary's path would never run.
    if (temporaryLocation() || environment_.demo || environment_.executablePath.empty() ||
        environment_.executablePath.ends_with(kDeletedMark)) {
        return false;
    }
    return edit(Edit::connect);
}

bool ClaudeLink::disconnect() const {
    if (environment_.demo) {
        return false;
    }
    if (!edit(Edit::disconnect)) {
        return false;
    }
    // Only once the link is gone, so a disconnect that wrote nothing keeps the exact limits.
    Files::remove(file());
    return true;
}

bool ClaudeLink::allows(Edit edit, State state) {
    // Never over a foreign status line, from a place that won't last or without Claude Code.
    const bool ours = state == State::connected || state == State::moved;
    return edit == Edit::connect ? ours || state == State::available : ours;
}

// Another program (Claude Code itself, an editor, a dotfiles tool) may save the settings at any
// moment. Each attempt judges and rewrites the very bytes it read, and replaces the file only if
// it is still that file; otherwise it starts over, and after the last attempt leaves it alone.
bool ClaudeLink::edit(Edit edit) const {
    if (!Files::isFolder(settings().parent_path())) {
        return false;
    }
    for (int attempt = 0; attempt < kEditAttempts; ++attempt) {
        const Files::Version file = Files::readVersion(settings());
        if (afterRead_) {
            afterRead_(attempt);
        }
        Reading reading = judge(file);
        if (!allows(edit, reading.status.state) || !reading.document) {
            return false;
        }
        nlohmann::json& document = *reading.document;
        if (edit == Edit::connect) {
            document["statusLine"] = {{"type", "command"}, {"command", statusLineCommand()}};
        } else {
            document.erase("statusLine");
        }
        std::string bytes;
        try {
            bytes = document.dump(2);
        } catch (const nlohmann::json::exception&) {
            return false;
        }
        // The one-time backup, of the bytes just judged rather than whatever the file holds by now.
        // Nothing to keep when there was no file, and an existing backup is never replaced. A
        // failed backup doesn't stop the edit.
        std::error_code error;
        if (file.status == Files::ReadStatus::ok && !std::filesystem::exists(backup(), error)) {
            Files::createWithoutReplacing(backup(), file.bytes, file.mode, Files::Durability::flushed);
        }
        switch (Files::replaceIfUnchanged(file, bytes, Files::Durability::flushed)) {
        case Files::Outcome::done:
            return true;
        case Files::Outcome::changed:
            continue;
        case Files::Outcome::failed:
            return false;
        }
    }
    return false;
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
    return "";
}

const char* toString(ClaudeLink::Reason reason) {
    switch (reason) {
    case ClaudeLink::Reason::none:
        return "none";
    case ClaudeLink::Reason::unreadable:
        return "unreadable";
    case ClaudeLink::Reason::inexact:
        return "inexact";
    }
    return "";
}

} // namespace orlavo
