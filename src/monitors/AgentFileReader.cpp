/*
 * Pulls selected members out of agent transcript lines, log tails and session files with one
 * reusable simdjson on-demand parser, filling the plain structs declared in the header. Each entry
 * point copies its bytes into PaddedBytes so the parser may read past the text's end, then either
 * calls parseRecord per line or walks the root object itself with forEachMember and the read*
 * helpers. A line or file yields a result only when the whole root object parses and nothing
 * follows it; a member of the wrong kind merely comes out absent. On-demand documents are tied to
 * the parser that produced them, so each document is finished before that parser iterates again.
 */
#include "monitors/AgentFileReader.h"

#include <algorithm>
#include <cstring>

#include <simdjson.h>

#include "core/JsonValue.h"
#include "platform/Files.h"

namespace orlavo {

namespace od = simdjson::ondemand;

// Reached only through a unique_ptr, so the header needs no simdjson types.
struct AgentFileReader::Parser {
    od::parser parser;
};

namespace {

// Bytes with the zeroed padding the fast parser may read past a line's end.
class PaddedBytes {
  public:
    // length_ is taken before the padding is appended: text() excludes the padding, capacityFrom
    // includes it. For 10 bytes, capacityFrom(4) is 6 plus SIMDJSON_PADDING.
    explicit PaddedBytes(std::string bytes) : bytes_(std::move(bytes)), length_(bytes_.size()) {
        bytes_.append(simdjson::SIMDJSON_PADDING, '\0');
    }
    std::string_view text() const { return {bytes_.data(), length_}; }
    // What the parser may read from a line starting at `offset`.
    std::size_t capacityFrom(std::size_t offset) const { return bytes_.size() - offset; }

  private:
    std::string bytes_;
    std::size_t length_;
};

// Calls visit(key, value) for each member in order; false when the object is malformed or the
// visitor refuses. Values the visitor leaves alone are skipped.
template <typename Visit> bool forEachMember(od::object object, Visit&& visit) {
    for (auto member : object) {
        od::field field;
        // A member that fails to parse ends the walk, so the caller refuses the whole object.
        if (std::move(member).get(field) != simdjson::SUCCESS) {
            return false;
        }
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
            return false;
        }
        if (!visit(key, field.value())) {
            return false;
        }
    }
    return true;
}

template <typename Visit> bool forEachElement(od::array array, Visit&& visit) {
    for (auto element : array) {
        od::value value;
        if (std::move(element).get(value) != simdjson::SUCCESS || !visit(value)) {
            return false;
        }
    }
    return true;
}

// A failed type query counts as a mismatch, not an error; the malformed value is caught later when
// it is read or skipped.
bool isType(od::value& value, od::json_type type) {
    od::json_type actual;
    return value.type().get(actual) == simdjson::SUCCESS && actual == type;
}

// A member meant as text: absent unless it is a JSON string. False on a malformed string.
bool readText(od::value& value, std::optional<std::string>& into) {
    // Reset first: with a duplicate key the last occurrence decides, so a later non-string member
    // clears an earlier string.
    into.reset();
    if (!isType(value, od::json_type::string)) {
        return true;
    }
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return false;
    }
    into.emplace(text);
    return true;
}

// Calls visit for each member of an object value; does nothing for other kinds.
template <typename Visit> bool forEachMemberIfObject(od::value& value, bool& isObject, Visit&& visit) {
    // isObject lets callers tell a non-object, which reports success, apart from an object that
    // merely lacked the wanted members.
    isObject = isType(value, od::json_type::object);
    if (!isObject) {
        return true;
    }
    od::object object;
    return value.get_object().get(object) == simdjson::SUCCESS && forEachMember(object, visit);
}

bool readQuestions(od::value& input, std::optional<AskedQuestions>& into) {
    into.reset();
    bool inputIsObject = false;
    // With duplicate "questions" keys the last one decides. For
    // [{"question":"A"},{"question":"B"}] first is "A"; for [{"question":"A"},3] the walk succeeds
    // but allObjects is false, so into stays absent.
    return forEachMemberIfObject(input, inputIsObject, [&](std::string_view key, od::value& value) {
        if (key != "questions") {
            return true;
        }
        into.reset();
        if (!isType(value, od::json_type::array)) {
            return true;
        }
        od::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) {
            return false;
        }
        AskedQuestions questions;
        bool allObjects = true;
        bool first = true;
        const bool ok = forEachElement(array, [&](od::value& element) {
            // Captured before first is cleared, so only the element at index 0 reads "question";
            // later elements are still walked to check their syntax and kind.
            const bool readQuestion = first;
            first = false;
            bool isObject = false;
            if (!forEachMemberIfObject(element, isObject, [&](std::string_view member, od::value& field) {
                    return !readQuestion || member != "question" || readText(field, questions.first);
                })) {
                return false;
            }
            allObjects = allObjects && isObject;
            return true;
        });
        if (ok && allObjects) {
            into.emplace(std::move(questions));
        }
        return ok;
    });
}

// "input" is read for every item, whatever its "type"; unknown keys are skipped.
bool readContentItem(od::value& element, AgentContentItem& item, bool& isObject) {
    return forEachMemberIfObject(element, isObject, [&](std::string_view key, od::value& value) {
        if (key == "type") {
            return readText(value, item.type);
        }
        if (key == "name") {
            return readText(value, item.name);
        }
        if (key == "text") {
            return readText(value, item.text);
        }
        if (key == "input") {
            return readQuestions(value, item.questions);
        }
        return true;
    });
}

bool readContent(od::value& message, std::vector<AgentContentItem>& into) {
    into.clear();
    bool messageIsObject = false;
    return forEachMemberIfObject(message, messageIsObject, [&](std::string_view key, od::value& value) {
        if (key != "content") {
            return true;
        }
        into.clear();
        if (!isType(value, od::json_type::array)) {
            return true;
        }
        od::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) {
            return false;
        }
        std::vector<AgentContentItem> items;
        bool allObjects = true;
        const bool ok = forEachElement(array, [&](od::value& element) {
            bool isObject = false;
            // The item is appended before reading, so a non-object element leaves a default item;
            // allObjects then keeps the partial vector out of into.
            if (!readContentItem(element, items.emplace_back(), isObject)) {
                return false;
            }
            allObjects = allObjects && isObject;
            return true;
        });
        if (ok && allObjects) {
            into = std::move(items);
        }
        return ok;
    });
}

// A payload object with none of the three keys still yields a present, empty payload.
bool readPayload(od::value& value, std::optional<AgentLogPayload>& into) {
    into.reset();
    if (!isType(value, od::json_type::object)) {
        return true;
    }
    od::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) {
        return false;
    }
    AgentLogPayload& payload = into.emplace();
    return forEachMember(object, [&](std::string_view key, od::value& field) {
        if (key == "type") {
            return readText(field, payload.type);
        }
        if (key == "last_agent_message") {
            return readText(field, payload.lastAgentMessage);
        }
        if (key == "cwd") {
            return readText(field, payload.cwd);
        }
        return true;
    });
}

// A JSON number read by the integer rule: whole and within 64 bits. A number too large to read
// counts as no integer.
std::optional<std::int64_t> readInteger(od::value& value) {
    od::number number;
    if (!isType(value, od::json_type::number) || value.get_number().get(number) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    switch (number.get_number_type()) {
    case od::number_type::signed_integer:
        return number.get_int64();
    case od::number_type::unsigned_integer:
        return std::nullopt; // only given for values above the signed range
    default:
        // Numbers with a fraction or exponent parse as doubles and go to integerFromDouble.
        return integerFromDouble(number.get_double());
    }
}

// Any JSON number; one too large to read counts as none.
std::optional<double> readNumber(od::value& value) {
    double number = 0;
    // get_double also accepts integer numbers, so 42 reads as 42.0.
    if (!isType(value, od::json_type::number) || value.get_double().get(number) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return number;
}

// Nothing may follow the root value; simdjson 3.0 reports the position past the end as out of bounds.
bool consumedWhole(od::document& document) {
    const char* position = nullptr;
    // Called after a full member pass, when the iterator sits past the root. For "{} {}" a
    // position remains inside the text, so the line is refused.
    return document.current_location().get(position) == simdjson::OUT_OF_BOUNDS;
}

std::optional<AgentLogRecord> parseRecord(od::parser& parser, const char* line, std::size_t length,
                                          std::size_t capacity) {
    // length bounds the JSON, while capacity lets the parser read into later bytes and the
    // padding.
    od::document document;
    od::object root;
    if (parser.iterate(line, length, capacity).get(document) != simdjson::SUCCESS ||
        document.get_object().get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    AgentLogRecord record;
    bool hasMessage = false;
    // One pass over every member, so that a cut-off or malformed line is refused whole.
    const bool ok = forEachMember(root, [&](std::string_view key, od::value& value) {
        if (key == "type") {
            return readText(value, record.type);
        }
        if (key == "payload") {
            return readPayload(value, record.payload);
        }
        // "message" is only noted here, because "type" may not be known yet.
        hasMessage = hasMessage || key == "message";
        return true;
    });
    if (!ok || !consumedWhole(document)) {
        return std::nullopt;
    }
    // Only assistant messages are read, and "type" may come after "message": look again.
    if (hasMessage && record.type == "assistant") {
        // rewind restarts the on-demand walk at the root; find_field_unordered finds "message"
        // wherever it sits.
        document.rewind();
        od::value message;
        if (document.find_field_unordered("message").get(message) != simdjson::SUCCESS ||
            !readContent(message, record.content)) {
            // A malformed "message" clears content but still keeps the record, since the first
            // pass already validated the whole line.
            record.content.clear();
        }
    }
    return record;
}

// The length of a Unicode newline in UTF-8 at `at`, or 0.
std::size_t newlineAt(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    // The caller passes at below text.size(), so rest is never empty.
    switch (rest[0]) {
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return 1;
    default:
        break;
    }
    // UTF-8 for NEL, U+0085.
    if (rest.starts_with("\xC2\x85")) {
        return 2;
    }
    // UTF-8 for LINE SEPARATOR and PARAGRAPH SEPARATOR, U+2028 and U+2029.
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return 3;
    }
    return 0;
}

// Calls visit(offset, length) for each non-empty line of UTF-8 text split at every Unicode newline.
template <typename Visit> void forEachUnicodeLine(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        std::size_t breakLength = 0;
        // For "a\r\nb": visit(0,1) at the "\r", the "\n" at 2 gives an empty line that is skipped,
        // then visit(3,1).
        while (end < text.size() && (breakLength = newlineAt(text, end)) == 0) {
            ++end;
        }
        if (end > start) {
            visit(start, end - start);
        }
        start = end + breakLength;
    }
}

} // namespace

// The destructor is defaulted out of line, because unique_ptr needs Parser complete where it is
// destroyed.
AgentFileReader::AgentFileReader() : parser_(std::make_unique<Parser>()) {}

AgentFileReader::~AgentFileReader() = default;

// For a 1000-byte file and bytes = 300, start is 700 and bytes 700 to 999 are read; with bytes ≥
// 1000 start is 0 and no line is dropped.
std::vector<AgentLogRecord> AgentFileReader::tail(const std::filesystem::path& file, std::size_t bytes,
                                                  const Enough& enough) {
    const Files::RegularFile opened(file);
    if (!opened.isOpen()) {
        return {};
    }
    // Bounded by the size seen at opening: what is appended meanwhile belongs to the next scan.
    const std::size_t start = opened.size() >= bytes ? opened.size() - bytes : 0;
    std::string read;
    if (!opened.appendAt(start, opened.size() - start, read) || read.empty()) {
        return {};
    }
    const PaddedBytes buffer(std::move(read));
    const std::string_view text = buffer.text();
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    for (std::size_t offset = 0; offset < text.size();) {
        // Only '\n' splits here; a '\r' before it stays in the line, and JSON treats it as
        // whitespace.
        const auto end = std::min(text.find('\n', offset), text.size());
        if (end > offset) {
            lines.emplace_back(offset, end - offset);
        }
        offset = end + 1;
    }
    // A stretch that starts inside the file starts inside a line, as far as we can tell.
    if (start > 0 && !lines.empty()) {
        // Dropped even when start happens to fall on a line boundary.
        lines.erase(lines.begin());
    }
    std::vector<AgentLogRecord> records;
    // Walking from the end lets enough stop before older lines are parsed; lines that yield no
    // record are never offered to enough.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        auto record = parseRecord(parser_->parser, text.data() + line->first, line->second,
                                  buffer.capacityFrom(line->first));
        if (record) {
            records.push_back(std::move(*record));
            if (enough && enough(records.back())) {
                break;
            }
        }
    }
    // Records were gathered newest first; reversing restores file order.
    std::reverse(records.begin(), records.end());
    return records;
}

std::optional<ClaudeSessionFile> AgentFileReader::claudeSession(const std::filesystem::path& file,
                                                                std::size_t limit) {
    const Files::RegularFile opened(file);
    if (!opened.isOpen() || opened.size() > limit) {
        return std::nullopt;
    }
    // One byte more than the size shows the end in a single read; a file that grew is read on.
    std::string read;
    // If the read returns more than the size seen at opening, the file grew, and the loop reads on
    // in 64 KiB steps.
    if (!opened.appendAt(0, opened.size() + 1, read)) {
        return std::nullopt;
    }
    while (read.size() > opened.size()) {
        const std::size_t before = read.size();
        // Checked before each extra read, so a growing file is abandoned once it passes limit.
        if (before > limit || !opened.appendAt(before, 65'536, read)) {
            return std::nullopt;
        }
        // A read that adds nothing means the end was reached.
        if (read.size() == before) {
            break;
        }
    }
    if (read.size() > limit) {
        return std::nullopt;
    }
    const PaddedBytes buffer(std::move(read));
    od::document document;
    od::object root;
    if (parser_->parser.iterate(buffer.text().data(), buffer.text().size(), buffer.capacityFrom(0))
                .get(document) != simdjson::SUCCESS ||
        document.get_object().get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    ClaudeSessionFile session;
    const bool ok = forEachMember(root, [&](std::string_view key, od::value& value) {
        // pid and updatedAt cannot fail: a value of the wrong kind just leaves them absent and
        // falls through to return true.
        if (key == "pid") {
            session.pid = readInteger(value);
        } else if (key == "updatedAt") {
            session.updatedAt = readNumber(value);
        } else if (key == "sessionId") {
            return readText(value, session.sessionId);
        } else if (key == "cwd") {
            return readText(value, session.cwd);
        } else if (key == "status") {
            return readText(value, session.status);
        } else if (key == "name") {
            return readText(value, session.name);
        }
        return true;
    });
    // Any malformed member or trailing content refuses the whole file.
    if (!ok || !consumedWhole(document)) {
        return std::nullopt;
    }
    return session;
}

std::optional<AgentLogRecord> AgentFileReader::head(const std::filesystem::path& file, std::size_t limit) {
    const Files::RegularFile opened(file);
    if (!opened.isOpen()) {
        return std::nullopt;
    }
    // First lines are usually far shorter than the limit: read in steps until one ends.
    constexpr std::size_t step = 65'536;
    std::string read;
    std::size_t lineEnd = std::string::npos;
    // For limit 100000 and a 70000-byte first line: the first read takes 65536 bytes with no '\n',
    // the second takes min(65536, 34464) and finds it.
    while (read.size() < limit && lineEnd == std::string::npos) {
        const std::size_t before = read.size();
        if (!opened.appendAt(before, std::min(step, limit - before), read)) {
            return std::nullopt;
        }
        // Searches only the new bytes, since earlier ones held no line feed.
        lineEnd = read.find('\n', before);
        // At end of file the loop stops, so a file whose first line lacks a line feed gives
        // nothing.
        if (read.size() == before) {
            break;
        }
    }
    if (lineEnd == std::string::npos) {
        return std::nullopt;
    }
    const PaddedBytes buffer(std::move(read));
    // lineEnd excludes the '\n'; the bytes after it serve only as readable capacity.
    return parseRecord(parser_->parser, buffer.text().data(), lineEnd, buffer.capacityFrom(0));
}

std::optional<AgentLogRecord> AgentFileReader::record(std::string_view line) {
    // The caller's view has no padding, so it is copied into one that does.
    const PaddedBytes buffer{std::string(line)};
    return parseRecord(parser_->parser, buffer.text().data(), line.size(), buffer.capacityFrom(0));
}

std::optional<std::vector<std::pair<std::string, std::string>>>
AgentFileReader::threadTitles(std::string_view text) {
    // Invalid UTF-8 anywhere refuses the whole text; after this, a bad line only drops itself.
    if (!simdjson::validate_utf8(text.data(), text.size())) {
        return std::nullopt;
    }
    const PaddedBytes buffer{std::string(text)};
    std::vector<std::pair<std::string, std::string>> titles;
    forEachUnicodeLine(buffer.text(), [&](std::size_t offset, std::size_t length) {
        od::document document;
        od::object root;
        if (parser_->parser.iterate(buffer.text().data() + offset, length, buffer.capacityFrom(offset))
                    .get(document) != simdjson::SUCCESS ||
            document.get_object().get(root) != simdjson::SUCCESS) {
            return;
        }
        std::optional<std::string> id;
        std::optional<std::string> threadName;
        const bool ok = forEachMember(root, [&](std::string_view key, od::value& value) {
            if (key == "id") {
                return readText(value, id);
            }
            if (key == "thread_name") {
                return readText(value, threadName);
            }
            return true;
        });
        // Only lines where both "id" and "thread_name" are strings yield a pair.
        if (ok && consumedWhole(document) && id && threadName) {
            titles.emplace_back(std::move(*id), std::move(*threadName));
        }
    });
    return titles;
}

} // namespace orlavo
