#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlavo {

// An "AskUserQuestion" item's "input" → "questions", when "input" is an object and "questions" an
// array of objects.
struct AskedQuestions {
    // The first element's "question" string; absent when the array is empty or it has none.
    std::optional<std::string> first;

    friend bool operator==(const AskedQuestions&, const AskedQuestions&) = default;
};

// One item of a Claude Code assistant message's "content".
struct AgentContentItem {
    std::optional<std::string> type;
    std::optional<std::string> name;
    std::optional<std::string> text;
    std::optional<AskedQuestions> questions;

    friend bool operator==(const AgentContentItem&, const AgentContentItem&) = default;
};

// A Codex log line's "payload" object.
struct AgentLogPayload {
    std::optional<std::string> type;
    std::optional<std::string> lastAgentMessage;
    std::optional<std::string> cwd;

    friend bool operator==(const AgentLogPayload&, const AgentLogPayload&) = default;
};

// The members of one JSON-object line of a Claude Code transcript or a Codex log that the agent
// scanner reads; everything else in the line is skipped. Members of the wrong kind are absent.
struct AgentLogRecord {
    std::optional<std::string> type;
    // For "assistant" lines: "message" → "content" when that is an array of objects, else empty.
    std::vector<AgentContentItem> content;
    std::optional<AgentLogPayload> payload;

    friend bool operator==(const AgentLogRecord&, const AgentLogRecord&) = default;
};

// The members of a Claude Code session file that the agent scanner reads; members of the wrong kind
// are absent.
struct ClaudeSessionFile {
    // An integral JSON number that fits 64 bits.
    std::optional<std::int64_t> pid;
    std::optional<std::string> sessionId;
    std::optional<std::string> cwd;
    // Any JSON number.
    std::optional<double> updatedAt;
    std::optional<std::string> status;
    std::optional<std::string> name;

    friend bool operator==(const ClaudeSessionFile&, const ClaudeSessionFile&) = default;
};

// Reads the coding tools' session files and the ends of their logs with a fast parser that takes
// only the members named above. Lines and files that are not whole JSON objects (cut off, malformed,
// invalid UTF-8) are skipped. Only regular files are opened. Keeps one parser for reuse; not for
// concurrent use.
class AgentFileReader {
  public:
    AgentFileReader();
    ~AgentFileReader();
    AgentFileReader(const AgentFileReader&) = delete;
    AgentFileReader& operator=(const AgentFileReader&) = delete;

    // Accepts the record that is far enough back: the lines before it needn't be parsed.
    using Enough = std::function<bool(const AgentLogRecord&)>;

    // A whole session file of at most `limit` bytes; nothing when it can't be read or isn't an object.
    std::optional<ClaudeSessionFile> claudeSession(const std::filesystem::path& file, std::size_t limit);

    // The records of the file's last `bytes` bytes, in file order. When the file is longer, the
    // first line of that stretch is dropped as partial. With `enough`,
    // lines are parsed from the end and the records start at the last one it accepts.
    std::vector<AgentLogRecord> tail(const std::filesystem::path& file, std::size_t bytes,
                                     const Enough& enough = {});

    // The file's first line as a record, when a line feed ends it within `limit` bytes.
    std::optional<AgentLogRecord> head(const std::filesystem::path& file, std::size_t limit);

    // One line parsed as a record; nothing when it is not a JSON object.
    std::optional<AgentLogRecord> record(std::string_view line);

    // The "id" and "thread_name" pairs of a session index, in file order; nothing when the text is
    // not UTF-8. Lines end at any Unicode newline.
    std::optional<std::vector<std::pair<std::string, std::string>>> threadTitles(std::string_view text);

  private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

} // namespace orlavo
