#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "core/JsonValue.h"
#include "core/UsageParser.h"

namespace orlavo {

namespace {

// Seconds since 1970 as the shortest decimal text that reads back to the same double, always
// with a fraction: 1736937730.0, 1736937730.123.
std::string secondsText(TimePoint time) {
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    const bool negative = nanoseconds < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(nanoseconds) : static_cast<std::uint64_t>(nanoseconds);
    // The exact decimal value, read as the nearest double.
    std::string exact = std::string(negative ? "-" : "") + std::to_string(magnitude / 1'000'000'000) + ".";
    const std::string fraction = std::to_string(magnitude % 1'000'000'000);
    exact += std::string(9 - fraction.size(), '0') + fraction;
    double seconds = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), seconds);

    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

struct Tokens {
    bool isObject = false;
    std::optional<std::int64_t> input;
    std::optional<std::int64_t> output;
    std::optional<std::int64_t> cached;
    std::optional<std::int64_t> thoughts;
};

// What an object holds of a message; a repeated member counts by its last value.
struct Candidate {
    std::optional<std::string> id;
    std::optional<std::string> timestamp;
    std::optional<std::string> model;
    Tokens tokens;
};

// The message an object's members make, if they make one.
std::optional<GeminiRecord> messageRecord(Candidate& c) {
    const Tokens& tokens = c.tokens;
    if (!tokens.isObject || (!tokens.input && !tokens.output)) {
        return std::nullopt;
    }
    const auto timestamp =
        UsageParser::date(c.timestamp ? std::optional<std::string_view>(*c.timestamp) : std::nullopt);
    if (!timestamp) {
        return std::nullopt;
    }
    const auto count = [](const std::optional<std::int64_t>& value) {
        return std::max<std::int64_t>(0, value.value_or(0));
    };
    const std::int64_t input = count(tokens.input);
    const std::int64_t cached = count(tokens.cached);
    const std::int64_t output = count(tokens.output);
    const std::int64_t thoughts = count(tokens.thoughts);
    const TokenUsage usage{std::max<std::int64_t>(0, input - cached), addCounts(output, thoughts), cached, 0};
    std::string id;
    if (c.id) {
        id = std::move(*c.id);
    } else {
        const std::int64_t sum = addCounts(addCounts(addCounts(usage.input, output), thoughts), cached);
        id = secondsText(*timestamp) + "-" + std::to_string(sum);
    }
    return GeminiRecord{std::move(id), *timestamp, c.model ? std::move(*c.model) : "gemini", usage};
}

// A top-level member of a chat line that changes the chat instead of adding to it.
bool isUpdate(std::string_view name) {
    return name == "$set" || name == "$rewindTo";
}

// Finds messages in one JSON document as the parser reads it, without building the document:
// memory stays small and no step recurses on the input's depth.
class MessageFinder {
  public:
    using json = nlohmann::json;

    struct Found {
        std::uint64_t order;
        GeminiRecord record;
    };

    // Messages of the document, in the order their objects begin; nothing when the bytes are not
    // one JSON document whose top level is an object or an array. A metadata update holds none.
    std::optional<std::vector<GeminiRecord>> find(std::string_view bytes,
                                                  std::optional<std::string>& sessionId) {
        *this = MessageFinder{};
        if (!json::sax_parse(bytes.begin(), bytes.end(), this) || !container_) {
            return std::nullopt;
        }
        sessionId = std::move(sessionId_);
        if (update_) {
            return std::vector<GeminiRecord>{};
        }
        std::stable_sort(found_.begin(), found_.end(),
                         [](const Found& a, const Found& b) { return a.order < b.order; });
        std::vector<GeminiRecord> records;
        records.reserve(found_.size());
        for (Found& f : found_) {
            records.push_back(std::move(f.record));
        }
        return records;
    }

    // The parser's events.
    bool null() { return scalar(std::nullopt, nullptr); }
    bool boolean(bool) { return scalar(std::nullopt, nullptr); }
    bool number_integer(json::number_integer_t value) { return scalar(value, nullptr); }
    bool number_unsigned(json::number_unsigned_t value) {
        return scalar(value <= static_cast<std::uint64_t>(INT64_MAX)
                          ? std::optional(static_cast<std::int64_t>(value))
                          : std::nullopt,
                      nullptr);
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return scalar(integerFromDouble(value), nullptr);
    }
    bool string(json::string_t& value) { return scalar(std::nullopt, &value); }
    bool binary(json::binary_t&) { return scalar(std::nullopt, nullptr); }

    bool start_object(std::size_t) {
        if (!begin()) {
            return true;
        }
        Frame* parent = top();
        if (parent && parent->kind == Kind::tokens) {
            // A count that is an object: not a count, and never searched.
            setCount(*parent, std::nullopt);
            ++skipDepth_;
            return true;
        }
        if (parent && parent->kind == Kind::object && parent->pending == Slot::tokens) {
            Candidate& owner = candidate(*parent);
            owner.tokens = Tokens{true, {}, {}, {}, {}};
            parent->pending = Slot::none;
            frames_.push_back(Frame{Kind::tokens, Slot::none, noCandidate, 0});
            return true;
        }
        if (parent) {
            assignText(*parent, nullptr);
        }
        frames_.push_back(Frame{Kind::object, Slot::none, noCandidate, nextOrder_++});
        return true;
    }

    bool key(json::string_t& name) {
        if (skipDepth_ > 0) {
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.kind == Kind::tokens) {
            frame.pending = name == "input"      ? Slot::input
                            : name == "output"   ? Slot::output
                            : name == "cached"   ? Slot::cached
                            : name == "thoughts" ? Slot::thoughts
                                                 : Slot::none;
        } else {
            frame.pending = name == "id"          ? Slot::id
                            : name == "timestamp" ? Slot::timestamp
                            : name == "model"     ? Slot::model
                            : name == "tokens"    ? Slot::tokens
                                                  : Slot::none;
            if (frames_.size() == 1) {
                if (isUpdate(name)) {
                    update_ = true;
                } else if (name == "sessionId") {
                    frame.pending = Slot::session;
                }
            }
        }
        return true;
    }

    bool end_object() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        const Frame frame = frames_.back();
        frames_.pop_back();
        if (frame.kind == Kind::object && frame.candidate != noCandidate) {
            emit(frame);
            candidates_.pop_back();
        }
        return true;
    }

    bool start_array(std::size_t) {
        if (!begin()) {
            return true;
        }
        Frame* parent = top();
        if (parent && (parent->kind == Kind::tokens || parent->pending == Slot::tokens)) {
            // "tokens" and everything inside it is never searched.
            if (parent->kind == Kind::tokens) {
                setCount(*parent, std::nullopt);
            } else {
                candidate(*parent).tokens = Tokens{};
                parent->pending = Slot::none;
            }
            ++skipDepth_;
            return true;
        }
        if (parent) {
            assignText(*parent, nullptr);
        }
        frames_.push_back(Frame{Kind::array, Slot::none, noCandidate, 0});
        return true;
    }

    bool end_array() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        frames_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  private:
    enum class Kind : std::uint8_t { array, object, tokens };
    enum class Slot : std::uint8_t {
        none,
        id,
        timestamp,
        model,
        tokens,
        input,
        output,
        cached,
        thoughts,
        session
    };

    static constexpr std::uint32_t noCandidate = UINT32_MAX;

    struct Frame {
        Kind kind;
        // The member whose value comes next.
        Slot pending;
        // Index into candidates_, made when the object holds a member a message needs.
        std::uint32_t candidate;
        std::uint64_t order;
    };

    Frame* top() { return frames_.empty() ? nullptr : &frames_.back(); }

    // Counts a container; false when it lies inside a part that is not searched.
    bool begin() {
        if (frames_.empty()) {
            container_ = true;
        }
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return false;
        }
        return true;
    }

    Candidate& candidate(Frame& frame) {
        if (frame.candidate == noCandidate) {
            frame.candidate = static_cast<std::uint32_t>(candidates_.size());
            candidates_.emplace_back();
        }
        return candidates_[frame.candidate];
    }

    void setCount(Frame& tokensFrame, std::optional<std::int64_t> value) {
        // The tokens object's owner is the object right below it.
        Frame& owner = frames_[frames_.size() - 2];
        Tokens& tokens = candidate(owner).tokens;
        switch (tokensFrame.pending) {
        case Slot::input:
            tokens.input = value;
            break;
        case Slot::output:
            tokens.output = value;
            break;
        case Slot::cached:
            tokens.cached = value;
            break;
        case Slot::thoughts:
            tokens.thoughts = value;
            break;
        default:
            break;
        }
        tokensFrame.pending = Slot::none;
    }

    // The value of a text member: a string, or nothing for a value of another type.
    void assignText(Frame& frame, json::string_t* value) {
        if (frame.kind != Kind::object) {
            return;
        }
        const Slot slot = frame.pending;
        frame.pending = Slot::none;
        if (slot == Slot::none) {
            return;
        }
        if (slot == Slot::session) {
            sessionId_ = value ? std::optional<std::string>(*value) : std::nullopt;
            return;
        }
        Candidate& c = candidate(frame);
        std::optional<std::string> text;
        if (value) {
            // Copied, not moved: the parser's buffer has the room of the longest text read so far,
            // and a record would keep it.
            text.emplace(*value);
        }
        switch (slot) {
        case Slot::id:
            c.id = std::move(text);
            break;
        case Slot::timestamp:
            c.timestamp = std::move(text);
            break;
        case Slot::model:
            c.model = std::move(text);
            break;
        case Slot::tokens:
            c.tokens = Tokens{};
            break;
        default:
            break;
        }
    }

    bool scalar(std::optional<std::int64_t> integer, json::string_t* text) {
        if (frames_.empty()) {
            // A bare scalar is no document for this reader.
            return true;
        }
        if (skipDepth_ > 0) {
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.kind == Kind::tokens) {
            setCount(frame, integer);
        } else {
            assignText(frame, text);
        }
        return true;
    }

    void emit(const Frame& frame) {
        if (auto record = messageRecord(candidates_[frame.candidate])) {
            found_.push_back(Found{frame.order, std::move(*record)});
        }
    }

    std::vector<Frame> frames_;
    std::vector<Candidate> candidates_;
    std::vector<Found> found_;
    std::uint64_t nextOrder_ = 0;
    // Depth inside a part that is not searched ("tokens" and what it holds).
    std::size_t skipDepth_ = 0;
    bool container_ = false;
    // The top level updates the chat's metadata or rewinds it: no messages, and never searched.
    bool update_ = false;
    std::optional<std::string> sessionId_;
};

// Finds the same messages as MessageFinder, in the same order, from simdjson's DOM: several
// times faster. It refuses whatever simdjson does not read (nesting past its limit, numbers
// beyond 64 bits, a byte order mark, ...) so that the streaming reader decides those bytes.
class TreeFinder {
  public:
    enum class Outcome : std::uint8_t { refused, noDocument, read };

    explicit TreeFinder(simdjson::dom::parser& parser) : parser_(parser) {}

    Outcome find(std::string_view bytes, std::vector<GeminiRecord>& records,
                 std::optional<std::string>& sessionId) {
        records.clear();
        sessionId.reset();
        Element root;
        if (parser_.parse(bytes.data(), bytes.size()).get(root) != simdjson::SUCCESS) {
            return Outcome::refused;
        }
        if (!isContainer(root)) {
            return Outcome::noDocument;
        }
        if (root.type() == Type::OBJECT) {
            bool update = false;
            const simdjson::dom::object top = root.get_object().value_unsafe();
            for (const simdjson::dom::key_value_pair member : top) {
                if (isUpdate(member.key)) {
                    update = true;
                } else if (member.key == "sessionId") {
                    const auto id = text(member.value);
                    sessionId = id ? std::optional<std::string>(*id) : std::nullopt;
                }
            }
            if (update) {
                return Outcome::read;
            }
        }
        // Pre-order with an explicit stack, children pushed in reverse: the order in which the
        // streaming reader sees objects begin.
        stack_.assign(1, root);
        while (!stack_.empty()) {
            const Element element = stack_.back();
            stack_.pop_back();
            const std::size_t children = stack_.size();
            if (element.type() == Type::ARRAY) {
                const simdjson::dom::array array = element.get_array().value_unsafe();
                for (const Element item : array) {
                    if (isContainer(item)) {
                        stack_.push_back(item);
                    }
                }
            } else {
                visitObject(element.get_object().value_unsafe(), records);
            }
            std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(children), stack_.end());
        }
        return Outcome::read;
    }

  private:
    using Element = simdjson::dom::element;
    using Type = simdjson::dom::element_type;

    static bool isContainer(Element element) {
        const Type type = element.type();
        return type == Type::ARRAY || type == Type::OBJECT;
    }

    static std::optional<std::string_view> text(Element element) {
        std::string_view value;
        if (element.get_string().get(value) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        return value;
    }

    static std::optional<std::int64_t> integer(Element element) {
        switch (element.type()) {
        case Type::INT64:
            return element.get_int64().value_unsafe();
        case Type::UINT64: {
            const std::uint64_t value = element.get_uint64().value_unsafe();
            return value <= static_cast<std::uint64_t>(INT64_MAX)
                       ? std::optional(static_cast<std::int64_t>(value))
                       : std::nullopt;
        }
        case Type::DOUBLE:
            return integerFromDouble(element.get_double().value_unsafe());
        default:
            return std::nullopt;
        }
    }

    static Tokens tokens(Element element) {
        Tokens result;
        simdjson::dom::object object;
        if (element.get_object().get(object) != simdjson::SUCCESS) {
            return result;
        }
        result.isObject = true;
        for (const simdjson::dom::key_value_pair member : object) {
            if (member.key == "input") {
                result.input = integer(member.value);
            } else if (member.key == "output") {
                result.output = integer(member.value);
            } else if (member.key == "cached") {
                result.cached = integer(member.value);
            } else if (member.key == "thoughts") {
                result.thoughts = integer(member.value);
            }
        }
        return result;
    }

    // Members in document order, so a repeated one counts by its last value; every value but
    // "tokens" is searched.
    void visitObject(simdjson::dom::object object, std::vector<GeminiRecord>& records) {
        std::optional<std::string_view> id;
        std::optional<std::string_view> timestamp;
        std::optional<std::string_view> model;
        Tokens found;
        for (const simdjson::dom::key_value_pair member : object) {
            if (member.key == "tokens") {
                found = tokens(member.value);
                continue;
            }
            if (member.key == "id") {
                id = text(member.value);
            } else if (member.key == "timestamp") {
                timestamp = text(member.value);
            } else if (member.key == "model") {
                model = text(member.value);
            }
            if (isContainer(member.value)) {
                stack_.push_back(member.value);
            }
        }
        if (!found.isObject) {
            return;
        }
        const auto owned = [](const std::optional<std::string_view>& value) {
            return value ? std::optional<std::string>(*value) : std::nullopt;
        };
        Candidate candidate{owned(id), owned(timestamp), owned(model), found};
        if (auto record = messageRecord(candidate)) {
            records.push_back(std::move(*record));
        }
    }

    simdjson::dom::parser& parser_;
    std::vector<Element> stack_;
};

// A tree takes several times the memory of the bytes it is built from: a document past this size
// is read by the streaming reader, whose memory stays small. The tree's parser keeps its buffers
// for the next file.
constexpr std::size_t kTreeBytes = 16 << 20;

GeminiChat readGemini(std::string_view bytes, bool fast, bool lines = false) {
    try {
        bytes = UsageParser::withoutByteOrderMark(bytes);
        std::unordered_map<std::string, GeminiRecord> byId;
        std::vector<std::string> order;
        const auto collect = [&](std::vector<GeminiRecord>&& records) {
            for (GeminiRecord& record : records) {
                const auto [entry, inserted] = byId.try_emplace(record.id, record);
                if (inserted) {
                    order.push_back(record.id);
                } else {
                    entry->second = std::move(record);
                }
            }
        };

        thread_local simdjson::dom::parser keptParser;
        TreeFinder tree(keptParser);
        MessageFinder finder;
        std::vector<GeminiRecord> treeRecords;
        std::optional<std::string> session;
        const auto find = [&](std::string_view piece) -> std::optional<std::vector<GeminiRecord>> {
            if (fast && piece.size() <= kTreeBytes) {
                switch (tree.find(piece, treeRecords, session)) {
                case TreeFinder::Outcome::read:
                    return std::move(treeRecords);
                case TreeFinder::Outcome::noDocument:
                    return std::nullopt;
                case TreeFinder::Outcome::refused:
                    break;
                }
            }
            return finder.find(piece, session);
        };

        GeminiChat chat;
        // A chat kept a record a line is never one document: reading it as one would only take a
        // tree of its whole size first.
        std::optional<std::vector<GeminiRecord>> records;
        if (!lines) {
            records = find(bytes);
        }
        if (records) {
            chat.sessionId = std::move(session);
            collect(std::move(*records));
        } else {
            // One document a line: the chat's metadata comes first.
            bool first = true;
            std::size_t start = 0;
            while (start < bytes.size()) {
                const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
                if (end > start) {
                    if (auto pieceRecords = find(bytes.substr(start, end - start))) {
                        if (first) {
                            chat.sessionId = std::move(session);
                        }
                        first = false;
                        collect(std::move(*pieceRecords));
                    }
                }
                start = end + 1;
            }
        }

        chat.records.reserve(order.size());
        for (const std::string& id : order) {
            chat.records.push_back(std::move(byId.at(id)));
        }
        return chat;
    } catch (...) {
        return {};
    }
}

} // namespace

std::vector<GeminiRecord> UsageParser::gemini(std::string_view bytes) {
    return readGemini(bytes, true).records;
}

GeminiChat UsageParser::geminiChat(std::string_view bytes) {
    return readGemini(bytes, true);
}

GeminiChat UsageParser::geminiLines(std::string_view bytes) {
    return readGemini(bytes, true, true);
}

std::vector<GeminiRecord> UsageParser::geminiStreaming(std::string_view bytes) {
    return readGemini(bytes, false).records;
}

} // namespace orlavo
