#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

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
    // one JSON document whose top level is an object or an array.
    std::optional<std::vector<GeminiRecord>> find(std::string_view bytes) {
        *this = MessageFinder{};
        if (!json::sax_parse(bytes.begin(), bytes.end(), this) || !container_) {
            return std::nullopt;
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
    enum class Slot : std::uint8_t { none, id, timestamp, model, tokens, input, output, cached, thoughts };

    static constexpr std::uint32_t noCandidate = UINT32_MAX;

    struct Frame {
        Kind kind;
        // The member whose value comes next.
        Slot pending;
        // Index into candidates_, made when the object holds a member a message needs.
        std::uint32_t candidate;
        std::uint64_t order;
    };

    struct Tokens {
        bool isObject = false;
        std::optional<std::int64_t> input;
        std::optional<std::int64_t> output;
        std::optional<std::int64_t> cached;
        std::optional<std::int64_t> thoughts;
    };

    // What an open object holds of a message so far; a repeated member counts by its last value.
    struct Candidate {
        std::optional<std::string> id;
        std::optional<std::string> timestamp;
        std::optional<std::string> model;
        Tokens tokens;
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
        Candidate& c = candidate(frame);
        std::optional<std::string> text;
        if (value) {
            text = std::move(*value);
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
        Candidate& c = candidates_[frame.candidate];
        const Tokens& tokens = c.tokens;
        if (!tokens.isObject || (!tokens.input && !tokens.output)) {
            return;
        }
        const auto timestamp =
            UsageParser::date(c.timestamp ? std::optional<std::string_view>(*c.timestamp) : std::nullopt);
        if (!timestamp) {
            return;
        }
        const auto count = [](const std::optional<std::int64_t>& value) {
            return std::max<std::int64_t>(0, value.value_or(0));
        };
        const std::int64_t input = count(tokens.input);
        const std::int64_t cached = count(tokens.cached);
        const std::int64_t output = count(tokens.output);
        const std::int64_t thoughts = count(tokens.thoughts);
        const TokenUsage usage{std::max<std::int64_t>(0, input - cached), addCounts(output, thoughts), cached,
                               0};
        std::string id;
        if (c.id) {
            id = std::move(*c.id);
        } else {
            const std::int64_t sum = addCounts(addCounts(addCounts(usage.input, output), thoughts), cached);
            id = secondsText(*timestamp) + "-" + std::to_string(sum);
        }
        found_.push_back(Found{frame.order, GeminiRecord{std::move(id), *timestamp,
                                                         c.model ? std::move(*c.model) : "gemini", usage}});
    }

    std::vector<Frame> frames_;
    std::vector<Candidate> candidates_;
    std::vector<Found> found_;
    std::uint64_t nextOrder_ = 0;
    // Depth inside a part that is not searched ("tokens" and what it holds).
    std::size_t skipDepth_ = 0;
    bool container_ = false;
};

} // namespace

std::vector<GeminiRecord> UsageParser::gemini(std::string_view bytes) {
    try {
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

        MessageFinder finder;
        if (auto records = finder.find(bytes)) {
            collect(std::move(*records));
        } else {
            std::size_t start = 0;
            while (start < bytes.size()) {
                const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
                if (end > start) {
                    if (auto pieceRecords = finder.find(bytes.substr(start, end - start))) {
                        collect(std::move(*pieceRecords));
                    }
                }
                start = end + 1;
            }
        }

        std::vector<GeminiRecord> result;
        result.reserve(order.size());
        for (const std::string& id : order) {
            result.push_back(std::move(byId.at(id)));
        }
        return result;
    } catch (...) {
        return {};
    }
}

} // namespace orlavo
