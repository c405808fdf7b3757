/*
 * Builds the list of live agent sessions from files under the home folder: claude session JSON
 * files, whose transcripts are found by session id under the projects folder, and codex logs
 * modified recently, named through a title index. scan holds a mutex for its whole run. It starts
 * the codex folder walk on another thread and builds the claude sessions meanwhile. It then turns
 * the walked logs into sessions, merges the two lists, sorts them through AgentAttention and drops
 * the finished ones. The transcript path map and the codex title map persist between scans; every
 * record read goes through reader_ with fixed byte limits.
 */
#include "monitors/AgentScanner.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <limits>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "core/AgentAttention.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ProcessLiveness.h"

namespace orlavo {

namespace {

namespace fs = std::filesystem;

// A file time as a time point, when it lies within a century of now.
std::optional<TimePoint> timeFromFileTime(const timespec& time, TimePoint now) {
    // The result of timeFromEpochSeconds serves only as a range check on the seconds. The time
    // point is then built from seconds plus nanoseconds, so sub-second precision stays.
    if (!timeFromEpochSeconds(static_cast<double>(time.tv_sec), now)) {
        return std::nullopt;
    }
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(time.tv_sec) +
                                                                     std::chrono::nanoseconds(time.tv_nsec)));
}

// Existence by stat alone: a path that stat can't reach counts as absent, whatever the reason.
bool pathExists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A session id names a transcript file: one that could step out of the projects folder is refused.
bool isSafeFileStem(std::string_view id) {
    // A lone dot, a double dot, any slash or an embedded NUL rejects the id.
    return id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

// The last five dash-separated pieces of a log's name: the UUID that ends a Codex log's name.
std::string codexSessionId(const fs::path& file) {
    // Splits the stem on dashes, dropping empty pieces, then rejoins the last five with single
    // dashes. For example, "a-b--c-d-e-f-g" gives "c-d-e-f-g". A stem of fewer than five pieces
    // comes back whole, with any repeated dashes collapsed.
    const std::string stem = file.stem().string();
    std::vector<std::string_view> pieces;
    std::string_view rest = stem;
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        // With no further dash, the last piece has been taken and the loop ends.
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    }
    std::string id;
    for (std::size_t i = pieces.size() > 5 ? pieces.size() - 5 : 0; i < pieces.size(); ++i) {
        if (!id.empty()) {
            id += '-';
        }
        id += pieces[i];
    }
    return id;
}

// Used both as the reader's Enough test in codexSession and to pick the last task event out of the
// records it returns.
bool isTaskEvent(const AgentLogRecord& record) {
    return record.type == "event_msg" && record.payload &&
           (record.payload->type == "task_started" || record.payload->type == "task_complete");
}

// Gives no summary while working. For a question, the first AskUserQuestion item supplies the
// summary from its questions' first field, if it has questions. Otherwise the summary is the last
// text item of the content. Both are cut to summaryLimit by AgentAttention::summary.
std::optional<std::string> claudeSummary(AgentState state, const std::vector<AgentContentItem>& content) {
    if (state == AgentState::working) {
        return std::nullopt;
    }
    if (state == AgentState::question) {
        const auto asking = std::find_if(content.begin(), content.end(), [](const AgentContentItem& item) {
            return item.name == "AskUserQuestion";
        });
        if (asking != content.end() && asking->questions) {
            return AgentAttention::summary(asking->questions->first, AgentScanner::summaryLimit);
        }
    }
    const auto text = std::find_if(content.rbegin(), content.rend(), [](const AgentContentItem& item) {
        return item.type == "text" && item.text;
    });
    if (text == content.rend()) {
        return std::nullopt;
    }
    return AgentAttention::summary(*text->text, AgentScanner::summaryLimit);
}

} // namespace

AgentScanner::AgentScanner(std::filesystem::path home, Clock clock)
    : home_(std::move(home)), clock_(std::move(clock)) {}

std::vector<AgentSession> AgentScanner::scan(TimePoint now) {
    // The mutex spans the whole scan because its steps share the caches and reader_.
    const std::lock_guard lock(scanning_);
    // Walking the Codex folders is mostly waiting on the kernel: it runs beside the Claude Code part,
    // or after it when no thread can be had.
    std::future<RecentLogs> walking;
    // std::async throws std::system_error when no thread can be started. walking then stays
    // invalid, and the walk runs inline below.
    try {
        walking = std::async(std::launch::async, [this, now] { return recentCodexLogs(now); });
    } catch (const std::system_error&) {
    }
    std::vector<AgentSession> sessions = claudeSessions(now);
    std::vector<AgentSession> codex =
        codexSessions(walking.valid() ? walking.get() : recentCodexLogs(now), now);
    sessions.insert(sessions.end(), std::make_move_iterator(codex.begin()),
                    std::make_move_iterator(codex.end()));
    // codexSession already leaves finished sessions out, so only claude sessions that
    // AgentAttention judged finished are removed here.
    sessions = AgentAttention::sorted(std::move(sessions));
    std::erase_if(sessions,
                  [](const AgentSession& session) { return session.state == AgentState::finished; });
    return sessions;
}

std::vector<AgentSession> AgentScanner::scan() {
    return scan(clock_());
}

std::vector<AgentSession> AgentScanner::claudeSessions(TimePoint now) {
    std::vector<AgentSession> sessions;
    const fs::path folder = home_ / ".claude" / "sessions";
    // When the folder can't be listed, the result is simply empty.
    const auto entries = Folders::list(folder);
    if (!entries) {
        return sessions;
    }
    for (const Folders::Entry& entry : *entries) {
        const fs::path file = folder / entry.name;
        // Only .json entries are session files; anything else in the folder is skipped.
        if (file.extension() == ".json") {
            if (auto session = claudeSession(file, now)) {
                sessions.push_back(std::move(*session));
            }
        }
    }
    return sessions;
}

std::optional<AgentSession> AgentScanner::claudeSession(const fs::path& file, TimePoint now) {
    const auto found = reader_.claudeSession(file, Files::kDefaultReadLimit);
    if (!found) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> pid = found->pid;
    // The pid must fit a signed 32-bit int and name a live process. A file whose process has
    // exited gives no session.
    if (!pid || *pid < std::numeric_limits<std::int32_t>::min() ||
        *pid > std::numeric_limits<std::int32_t>::max() || !ProcessLiveness::isAlive(*pid)) {
        return std::nullopt;
    }
    const std::optional<std::string>& sessionId = found->sessionId;
    // The id becomes part of a file name in transcript(), so an id that fails the check drops the
    // whole session.
    if (!sessionId || !isSafeFileStem(*sessionId)) {
        return std::nullopt;
    }

    AgentSession session;
    session.id = "claude:" + *sessionId;
    session.tool = AgentTool::claude;
    session.project = AgentAttention::projectName(found->cwd.value_or(""));
    // updatedAt is divided by 1000 before conversion, so 90000 becomes 90 seconds. A missing or
    // out-of-range time falls back to now.
    session.updatedAt =
        (found->updatedAt ? timeFromEpochSeconds(*found->updatedAt / 1000, now) : std::nullopt).value_or(now);

    // Without a transcript the records stay empty: lastType stays unset and content is empty, so
    // the state rests on status and time alone.
    const auto transcriptPath = transcript(*sessionId);
    // Only the last record and the last assistant record count.
    const std::vector<AgentLogRecord> records =
        transcriptPath ? tailRecords(*transcriptPath,
                                     [](const AgentLogRecord& record) { return record.type == "assistant"; })
                       : std::vector<AgentLogRecord>{};
    std::optional<std::string_view> lastType;
    if (!records.empty() && records.back().type) {
        lastType = *records.back().type;
    }
    const auto lastAssistant =
        std::find_if(records.rbegin(), records.rend(),
                     [](const AgentLogRecord& record) { return record.type == "assistant"; });
    const std::vector<AgentContentItem> noContent;
    // Refers either to the last assistant record's items or to the local empty vector; both
    // outlive every use below.
    const std::vector<AgentContentItem>& content =
        lastAssistant != records.rend() ? lastAssistant->content : noContent;
    std::vector<std::string> toolNames;
    for (const AgentContentItem& item : content) {
        if (item.type == "tool_use" && item.name) {
            toolNames.push_back(*item.name);
        }
    }
    // A missing status counts as "idle". The tool_use names of the last assistant record feed the
    // state decision.
    session.state = AgentAttention::claudeState(found->status.value_or("idle"), toolNames, lastType,
                                                session.updatedAt, now, finishedAfter);
    session.summary = claudeSummary(session.state, content);

    const std::optional<std::string>& name = found->name;
    // An empty name or the placeholder "New session" falls back to the project name.
    session.name = name && !name->empty() && *name != "New session" ? *name : session.project;
    return session;
}

std::optional<std::filesystem::path> AgentScanner::transcript(const std::string& sessionId) {
    const auto cached = transcriptPaths_.find(sessionId);
    // A cached path is reused only while its file still exists. Otherwise the project folders are
    // searched again, and the match found replaces the cache entry.
    if (cached != transcriptPaths_.end() && pathExists(cached->second)) {
        return cached->second;
    }
    const fs::path folder = home_ / ".claude" / "projects";
    const auto projects = Folders::list(folder);
    if (!projects) {
        return std::nullopt;
    }
    for (const Folders::Entry& project : *projects) {
        // Project folders are tried in listing order; the first one holding <id>.jsonl wins.
        fs::path candidate = folder / project.name / (sessionId + ".jsonl");
        if (pathExists(candidate)) {
            transcriptPaths_[sessionId] = candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<AgentSession> AgentScanner::codexSessions(TimePoint now) {
    return codexSessions(recentCodexLogs(now), now);
}

AgentScanner::RecentLogs AgentScanner::recentCodexLogs(TimePoint now) const {
    // Example: with the 21,600-second window, a log last modified more than six hours before now
    // is left out.
    const TimePoint cutoff = now - std::chrono::duration_cast<TimePoint::duration>(codexRecentWindow);
    std::vector<std::pair<fs::path, TimePoint>> recent;
    // Hidden names never reach the filter, so a name's ending is its extension.
    const bool walked = Folders::walkFiles(
        home_ / ".codex" / "sessions", [](std::string_view name) { return name.ends_with(".jsonl"); },
        [&](const fs::path& folder, std::string_view name, std::optional<timespec> modified) {
            // A log with no modification time, or one outside the range timeFromFileTime accepts,
            // is skipped.
            const auto modifiedAt = modified ? timeFromFileTime(*modified, now) : std::nullopt;
            if (modifiedAt && *modifiedAt >= cutoff) {
                recent.emplace_back(folder / name, *modifiedAt);
            }
        });
    // A failed walk gives nullopt rather than an empty vector; codexSessions turns it into no
    // sessions without loading titles.
    if (!walked) {
        return std::nullopt;
    }
    return recent;
}

std::vector<AgentSession> AgentScanner::codexSessions(const RecentLogs& logs, TimePoint now) {
    std::vector<AgentSession> sessions;
    if (!logs) {
        return sessions;
    }
    // Titles are loaded only after a successful walk, and at most once per refresh interval.
    loadCodexTitles(now);
    for (const auto& [file, modifiedAt] : *logs) {
        if (auto session = codexSession(file, modifiedAt, now)) {
            sessions.push_back(std::move(*session));
        }
    }
    return sessions;
}

std::optional<AgentSession> AgentScanner::codexSession(const fs::path& file, TimePoint modifiedAt,
                                                       TimePoint now) {
    // Only the last task event counts.
    const std::vector<AgentLogRecord> records = tailRecords(file, isTaskEvent);
    // Points into records, which lives until return. Because the loop keeps overwriting it, the
    // last task event in file order wins.
    const AgentLogPayload* lastTaskEvent = nullptr;
    for (const AgentLogRecord& record : records) {
        if (isTaskEvent(record)) {
            lastTaskEvent = &*record.payload;
        }
    }
    // With no task event in the tail, no type is passed, and the state rests on the modification
    // time.
    const auto state = AgentAttention::codexState(lastTaskEvent ? lastTaskEvent->type : std::nullopt,
                                                  modifiedAt, now, staleAfter, finishedAfter);
    if (state == AgentState::finished) {
        return std::nullopt;
    }
    AgentSession session;
    const std::string sessionId = codexSessionId(file);
    session.id = "codex:" + sessionId;
    session.tool = AgentTool::codex;
    // The project comes from the cwd in the log's first record, read within headReadLimit. A
    // missing cwd gives the project name of an empty path.
    const auto head = headRecord(file);
    session.project =
        AgentAttention::projectName(head && head->payload && head->payload->cwd ? *head->payload->cwd : "");
    session.state = state;
    session.updatedAt = modifiedAt;
    // Only a session that needs the user gets a summary, taken from the last agent message of its
    // last task event.
    if (state == AgentState::needsYou) {
        session.summary = AgentAttention::summary(lastTaskEvent->lastAgentMessage, summaryLimit);
    }
    // Titles are keyed by the id taken from the file name; without a title the project name stands
    // in.
    const auto title = codexTitles_.find(sessionId);
    session.name = title != codexTitles_.end() ? title->second : session.project;
    return session;
}

void AgentScanner::loadCodexTitles(TimePoint now) {
    // Example: titles loaded at time T are not reloaded by a call at T plus 299 seconds, but are
    // reloaded at T plus 300.
    if (codexTitlesLoaded_ &&
        now < *codexTitlesLoaded_ + std::chrono::duration_cast<TimePoint::duration>(titleRefreshInterval)) {
        return;
    }
    // Set before reading, so a failed read is not retried sooner.
    codexTitlesLoaded_ = now;
    const Files::ReadResult read = Files::read(home_ / ".codex" / "session_index.jsonl");
    if (read.status != Files::ReadStatus::ok) {
        return;
    }
    const auto titles = reader_.threadTitles(read.bytes);
    if (!titles) {
        return;
    }
    // Entries are added or overwritten, never removed, so a title that later leaves the index
    // stays cached.
    for (const auto& [id, name] : *titles) {
        codexTitles_[id] = name;
    }
}

std::vector<AgentLogRecord> AgentScanner::tailRecords(const std::filesystem::path& file,
                                                      const AgentFileReader::Enough& enough) {
    // Every tail read uses tailBytes as its byte budget.
    return reader_.tail(file, tailBytes, enough);
}

std::optional<AgentLogRecord> AgentScanner::headRecord(const std::filesystem::path& file) {
    return reader_.head(file, headReadLimit);
}

} // namespace orlavo
