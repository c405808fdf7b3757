#include "core/UsageParser.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include <simdjson.h>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "core/JsonValue.h"
#include "core/Utf8.h"

namespace orlavo {

namespace {

namespace od = simdjson::ondemand;

// ---- time stamps

bool readDigits(std::string_view text, std::size_t position, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

// base + seconds, or nothing when the offset is not finite, lies beyond the time horizon or
// leaves what a time point holds.
std::optional<TimePoint> offsetBy(TimePoint base, double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > kTimeHorizonSeconds) {
        return std::nullopt;
    }
    const auto offset = std::chrono::duration_cast<TimePoint::duration>(Seconds(seconds));
    TimePoint::rep result = 0;
    if (__builtin_add_overflow(base.time_since_epoch().count(), offset.count(), &result)) {
        return std::nullopt;
    }
    return TimePoint(TimePoint::duration(result));
}

// ---- quoted-word tests

enum class From { start, end };

// Whether text contains needle. Candidates are positions where the needle's bytes at `a` and `b`
// both match, tested 16 at a time; anchors on rare bytes keep false candidates few. The search runs
// from either end: the pre-filters touch every byte of a line that lacks the word, so this matters
// as much as the JSON reading after it.
#ifdef __x86_64__
bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// The positions among the 32 from p where the needle's bytes at `a` and `b` both match.
__attribute__((target("avx2"))) unsigned wideCandidates(const char* s, std::size_t p, std::size_t a,
                                                        std::size_t b, char atA, char atB) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p + a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p + b));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(atA)), _mm256_cmpeq_epi8(y, _mm256_set1_epi8(atB)))));
}

// The same candidate test 32 positions at a time, for CPUs that have AVX2; narrows [low, high) to
// what is left for the narrower loops. Compiled for AVX2 alone, so the binary still runs without it.
__attribute__((target("avx2"))) bool wideBlocks(const char* s, std::string_view needle, std::size_t a,
                                                std::size_t b, From from, std::size_t& low,
                                                std::size_t& high) {
    const auto matchesAt = [&](std::size_t p) {
        return std::memcmp(s + p, needle.data(), needle.size()) == 0;
    };
    if (from == From::start) {
        for (; low + 32 <= high; low += 32) {
            for (unsigned mask = wideCandidates(s, low, a, b, needle[a], needle[b]); mask != 0;
                 mask &= mask - 1) {
                if (matchesAt(low + static_cast<unsigned>(__builtin_ctz(mask)))) {
                    return true;
                }
            }
        }
    } else {
        for (; high >= low + 32; high -= 32) {
            for (unsigned mask = wideCandidates(s, high - 32, a, b, needle[a], needle[b]); mask != 0;
                 mask &= mask - 1) {
                if (matchesAt(high - 32 + static_cast<unsigned>(__builtin_ctz(mask)))) {
                    return true;
                }
            }
        }
    }
    return false;
}
#endif

bool containsBytes(std::string_view text, std::string_view needle, std::size_t a, std::size_t b, From from) {
    const std::size_t n = text.size();
    const std::size_t m = needle.size();
    if (m > n) {
        return false;
    }
    const char* s = text.data();
    const auto matchesAt = [&](std::size_t p) { return std::memcmp(s + p, needle.data(), m) == 0; };
    // Candidate positions run from 0 to last; [low, high) is what the block loop leaves.
    const std::size_t last = n - m;
    std::size_t low = 0;
    std::size_t high = last + 1;
#ifdef __x86_64__
    if (hasAvx2()) {
        if (wideBlocks(s, needle, a, b, from, low, high)) {
            return true;
        }
    }
#endif
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[a]);
    const __m128i second = _mm_set1_epi8(needle[b]);
    // The candidates among the 16 positions from p.
    const auto candidates = [&](std::size_t p) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + b));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, second))));
    };
    if (from == From::start) {
        for (; low + 16 <= high; low += 16) {
            for (unsigned mask = candidates(low); mask != 0; mask &= mask - 1) {
                if (matchesAt(low + static_cast<unsigned>(__builtin_ctz(mask)))) {
                    return true;
                }
            }
        }
    } else {
        for (; high >= low + 16; high -= 16) {
            for (unsigned mask = candidates(high - 16); mask != 0; mask &= mask - 1) {
                if (matchesAt(high - 16 + static_cast<unsigned>(__builtin_ctz(mask)))) {
                    return true;
                }
            }
        }
    }
#else
    (void)from;
#endif
    for (std::size_t p = low; p < high; ++p) {
        if (s[p + a] == needle[a] && s[p + b] == needle[b] && matchesAt(p)) {
            return true;
        }
    }
    return false;
}

// Whether a 'k' at `p` begins a quoted "token_count", "token_usage_record" or "task_started":
// "token_ has its 'k' three bytes before the underscore, "task_started" one byte before.
bool turnWordAt(std::string_view text, std::size_t p) {
    const auto at = [&](std::size_t start, std::string_view word) {
        return start + word.size() <= text.size() && text.compare(start, word.size(), word) == 0;
    };
    if (p >= 3 && at(p - 3, "\"token_")) {
        return at(p + 4, "count\"") || at(p + 4, "usage_record\"");
    }
    return p >= 4 && at(p - 4, "\"task_started\"");
}

#ifdef __x86_64__
// The 'k's among the 32 positions from p that have an underscore one or three bytes after them.
__attribute__((target("avx2"))) unsigned wideTurnCandidates(const char* s, std::size_t p) {
    const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p + 1));
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p + 3));
    const __m256i underscore = _mm256_set1_epi8('_');
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpeq_epi8(k, _mm256_set1_epi8('k')),
        _mm256_or_si256(_mm256_cmpeq_epi8(next, underscore), _mm256_cmpeq_epi8(third, underscore)))));
}

__attribute__((target("avx2"))) bool wideTurnWords(std::string_view text, std::size_t& p) {
    const char* s = text.data();
    for (; p + 32 + 3 <= text.size(); p += 32) {
        for (unsigned mask = wideTurnCandidates(s, p); mask != 0; mask &= mask - 1) {
            if (turnWordAt(text, p + static_cast<unsigned>(__builtin_ctz(mask)))) {
                return true;
            }
        }
    }
    return false;
}
#endif

// One pass over the line for the words of a rollout's turns, whose lines a scan reads: most lines
// of a rollout have none, and every byte of those is looked at.
bool containsTurnWord(std::string_view text) {
    std::size_t p = 0;
#ifdef __x86_64__
    if (hasAvx2() && wideTurnWords(text, p)) {
        return true;
    }
#endif
#ifdef __SSE2__
    const char* s = text.data();
    const __m128i k = _mm_set1_epi8('k');
    const __m128i underscore = _mm_set1_epi8('_');
    for (; p + 16 + 3 <= text.size(); p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 1));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 3));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
                 _mm_and_si128(_mm_cmpeq_epi8(here, k), _mm_or_si128(_mm_cmpeq_epi8(next, underscore),
                                                                     _mm_cmpeq_epi8(third, underscore)))));
             mask != 0; mask &= mask - 1) {
            if (turnWordAt(text, p + static_cast<unsigned>(__builtin_ctz(mask)))) {
                return true;
            }
        }
    }
#endif
    for (; p < text.size(); ++p) {
        if (text[p] == 'k' && turnWordAt(text, p)) {
            return true;
        }
    }
    return false;
}

// ---- JSON lines

// Values read from a line. A member of the wrong type reads as absent; a value that is not valid
// JSON where it is read breaks the whole line.
class LineValues {
  public:
    bool broken = false;

    std::optional<std::string> text(od::value& value) {
        const auto view = stringView(value);
        return view ? std::optional<std::string>(*view) : std::nullopt;
    }

    // Compares without keeping a copy.
    bool textEquals(od::value& value, std::string_view expected) { return stringView(value) == expected; }

    // Whether the value is of the type; a value that can't be read breaks the line.
    bool hasType(od::value& value, od::json_type wanted) {
        od::json_type type;
        if (value.type().get(type)) {
            broken = true;
            return false;
        }
        return type == wanted;
    }

    // Valid until the parser reads its next document.
    std::optional<std::string_view> stringView(od::value& value) {
        if (!hasType(value, od::json_type::string)) {
            return std::nullopt;
        }
        std::string_view view;
        if (value.get_string().get(view)) {
            broken = true;
            return std::nullopt;
        }
        return view;
    }

    std::optional<double> number(od::value& value) {
        if (!hasType(value, od::json_type::number)) {
            return std::nullopt;
        }
        double result = 0;
        // A number no double holds (1e400) makes the line unreadable, as for a whole-document reader.
        if (value.get_double().get(result)) {
            broken = true;
            return std::nullopt;
        }
        return result;
    }

    // The one integer rule: whole and within the signed 64-bit range.
    std::optional<std::int64_t> integer(od::value& value) {
        if (!hasType(value, od::json_type::number)) {
            return std::nullopt;
        }
        std::int64_t whole = 0;
        if (!value.get_int64().get(whole)) {
            return whole;
        }
        double real = 0;
        if (value.get_double().get(real)) {
            broken = true;
            return std::nullopt;
        }
        return integerFromDouble(real);
    }

    // A JSON true; anything else is not.
    bool isTrue(od::value& value) {
        if (!hasType(value, od::json_type::boolean)) {
            return false;
        }
        bool result = false;
        if (value.get_bool().get(result)) {
            broken = true;
            return false;
        }
        return result;
    }

    // A token count: an integer, else 0; a negative count reads as 0.
    std::int64_t count(od::value& value) { return std::max<std::int64_t>(0, integer(value).value_or(0)); }

    // Calls visit(key, value) for each member; false when the value is not an object.
    template <class Visit> bool members(od::value& value, Visit&& visit) {
        od::object object;
        const auto error = value.get_object().get(object);
        if (error) {
            if (error != simdjson::INCORRECT_TYPE) {
                broken = true;
            }
            return false;
        }
        return eachMember(object, visit);
    }

    template <class Visit> bool eachMember(od::object& object, Visit&& visit) {
        for (auto member : object) {
            od::field field;
            std::string_view key;
            if (std::move(member).get(field) || field.unescaped_key().get(key)) {
                broken = true;
                return true;
            }
            visit(key, field.value());
            if (broken) {
                return true;
            }
        }
        return true;
    }
};

// The parser and a padded copy of the line, kept per thread for lines of ordinary size.
struct LineWorkspace {
    od::parser parser;
    std::string buffer;
};

constexpr std::size_t kRetainedLineBytes = 1 << 20;

// Reads the line as one JSON object and hands its members to visit. The line's bytes are replaced
// as UTF-8 first when they are not valid. False when the line is not a readable JSON object.
template <class Visit> bool readObjectLine(std::string_view line, Visit&& visit) {
    thread_local LineWorkspace shared;
    LineWorkspace oversized;
    // A rare huge line gets its own workspace, so its memory is returned at once.
    LineWorkspace& workspace = line.size() <= kRetainedLineBytes ? shared : oversized;

    std::string repaired;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string_view bytes = attempt == 0 ? line : std::string_view(repaired);
        workspace.buffer.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
        workspace.buffer.assign(bytes);
        od::document document;
        const auto error =
            workspace.parser
                .iterate(workspace.buffer.data(), workspace.buffer.size(), workspace.buffer.capacity())
                .get(document);
        if (error == simdjson::UTF8_ERROR && attempt == 0) {
            repaired = decodeUtf8Lossy(line);
            continue;
        }
        if (error) {
            return false;
        }
        od::object root;
        if (document.get_object().get(root)) {
            return false;
        }
        LineValues values;
        values.eachMember(root, [&](std::string_view key, od::value& value) { visit(values, key, value); });
        if (values.broken || !document.is_alive()) {
            return false;
        }
        // Nothing may follow the root object.
        const char* rest = nullptr;
        return document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
    }
    return false;
}

// The one-hour part of a Claude Code usage's cache writes split by lifetime; nothing when the
// value is no such split. Kept out of line, so the reading of the usage around it stays small.
__attribute__((noinline)) std::optional<std::int64_t> hourCacheWrites(LineValues& values, od::value& value) {
    std::int64_t hour = 0;
    const bool split = values.members(value, [&](std::string_view lifetime, od::value& tokens) {
        if (lifetime == "ephemeral_1h_input_tokens") {
            hour = values.count(tokens);
        }
    });
    return split ? std::optional(hour) : std::nullopt;
}

std::string randomUuid() {
    thread_local std::mt19937_64 generator = [] {
        std::array<std::uint32_t, 8> words{};
        try {
            std::random_device device;
            for (auto& word : words) {
                word = device();
            }
        } catch (...) {
            // No entropy source: the clock and this thread's address still keep keys apart.
            const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
            const auto address = reinterpret_cast<std::uintptr_t>(&words);
            words = {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                     static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(address >> 32)};
        }
        std::seed_seq seed(words.begin(), words.end());
        return std::mt19937_64(seed);
    }();
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

// A Codex limit window object as read, before the line's time stamp is known.
struct CodexWindow {
    bool present = false;
    std::optional<std::int64_t> minutes;
    std::optional<double> usedPercent;
    std::optional<double> resetsAt;
    std::optional<double> resetsInSeconds;

    void read(LineValues& values, od::value& value) {
        *this = CodexWindow{};
        present = values.members(value, [&](std::string_view key, od::value& member) {
            if (key == "window_minutes") {
                minutes = values.integer(member);
            } else if (key == "used_percent") {
                usedPercent = values.number(member);
            } else if (key == "resets_at") {
                resetsAt = values.number(member);
            } else if (key == "resets_in_seconds") {
                resetsInSeconds = values.number(member);
            }
        });
    }

    std::optional<TimePoint> resetTime(TimePoint timestamp) const {
        if (resetsAt) {
            return offsetBy(timestamp, *resetsAt - epochSeconds(timestamp));
        }
        if (resetsInSeconds) {
            return offsetBy(timestamp, *resetsInSeconds);
        }
        return std::nullopt;
    }
};

// A Codex usage object read as a total: input less cached input, output, cached input, cache
// write; each count 0 when missing. Nothing when the value is not an object.
std::optional<TokenUsage> codexUsage(LineValues& values, od::value& value) {
    std::int64_t input = 0, cached = 0, output = 0, cacheWrite = 0;
    const bool isObject = values.members(value, [&](std::string_view name, od::value& count) {
        if (name == "input_tokens") {
            input = values.count(count);
        } else if (name == "cached_input_tokens") {
            cached = values.count(count);
        } else if (name == "output_tokens") {
            output = values.count(count);
        } else if (name == "cache_write_input_tokens") {
            cacheWrite = values.count(count);
        }
    });
    if (!isObject) {
        return std::nullopt;
    }
    // Tokens written to the cache are reported inside the input, as cached ones are.
    return TokenUsage{std::max<std::int64_t>(0, subtractCounts(subtractCounts(input, cached), cacheWrite)),
                      output, cached, cacheWrite};
}

} // namespace

std::string_view UsageParser::withoutByteOrderMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
}

std::optional<TimePoint> UsageParser::date(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view s = *text;
    // 2025-01-15T10:42:10 is the shortest prefix, then a fraction, then the zone.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(s, 0, 4, year) || !readDigits(s, 5, 2, month) || !readDigits(s, 8, 2, day) ||
        !readDigits(s, 11, 2, hour) || !readDigits(s, 14, 2, minute) || !readDigits(s, 17, 2, second)) {
        return std::nullopt;
    }
    std::size_t position = 19;
    std::int64_t nanoseconds = 0;
    if (s[position] == '.') {
        ++position;
        int digits = 0;
        while (position < s.size() && s[position] >= '0' && s[position] <= '9') {
            if (digits < 9) {
                nanoseconds = nanoseconds * 10 + (s[position] - '0');
            }
            ++digits;
            ++position;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        for (int scale = digits; scale < 9; ++scale) {
            nanoseconds *= 10;
        }
    }
    int offsetMinutes = 0;
    if (position < s.size() && s[position] == 'Z') {
        ++position;
    } else if (position + 6 == s.size() && (s[position] == '+' || s[position] == '-') &&
               s[position + 3] == ':') {
        int offsetHour = 0, offsetMinute = 0;
        if (!readDigits(s, position + 1, 2, offsetHour) || !readDigits(s, position + 4, 2, offsetMinute) ||
            offsetHour > 23 || offsetMinute > 59) {
            return std::nullopt;
        }
        offsetMinutes = (offsetHour * 60 + offsetMinute) * (s[position] == '-' ? -1 : 1);
        position += 6;
    } else {
        return std::nullopt;
    }
    if (position != s.size()) {
        return std::nullopt;
    }
    // The range keeps every conversion below, and day arithmetic on the result, within a time point.
    if (year < 1678 || year > 2261 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year(year),
                                          std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(day))};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    const auto seconds = std::chrono::sys_days(ymd).time_since_epoch() + std::chrono::hours(hour) +
                         std::chrono::minutes(minute - offsetMinutes) + std::chrono::seconds(second);
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(seconds) +
                     std::chrono::nanoseconds(nanoseconds));
}

bool UsageParser::mightBeClaudeUsage(std::string_view line) {
    // Anchored on rare byte pairs. A transcript line names the role near its start and puts the
    // usage after the message's content, near its end.
    return containsBytes(line, "\"usage\"", 1, 4, From::end) &&
           containsBytes(line, "\"assistant\"", 4, 8, From::start);
}

bool UsageParser::mightBeCodexUsage(std::string_view line) {
    return containsBytes(line, "\"token_count\"", 3, 6, From::start);
}

std::optional<ClaudeRecord> UsageParser::claude(std::string_view line) {
    if (!mightBeClaudeUsage(line)) {
        return std::nullopt;
    }
    try {
        // Members may come in any order; a repeated member counts by its last value.
        bool assistant = false;
        bool message = false;
        bool usage = false;
        bool sidechain = false;
        std::optional<std::string> model;
        std::optional<std::string> messageId;
        std::optional<std::string> requestId;
        std::optional<TimePoint> timestamp;
        TokenUsage counts;
        // The one-hour part of the cache writes, when the usage splits them by lifetime.
        std::optional<std::int64_t> hourWrites;
        const bool read =
            readObjectLine(line, [&](LineValues& values, std::string_view key, od::value& value) {
                if (key == "type") {
                    assistant = values.textEquals(value, "assistant");
                } else if (key == "timestamp") {
                    timestamp = date(values.text(value));
                } else if (key == "requestId") {
                    requestId = values.text(value);
                } else if (key == "isSidechain") {
                    sidechain = values.isTrue(value);
                } else if (key == "message") {
                    usage = false;
                    model.reset();
                    messageId.reset();
                    counts = {};
                    hourWrites.reset();
                    message = values.members(value, [&](std::string_view field, od::value& member) {
                        if (field == "model") {
                            model = values.text(member);
                        } else if (field == "id") {
                            messageId = values.text(member);
                        } else if (field == "usage") {
                            counts = {};
                            hourWrites.reset();
                            usage = values.members(member, [&](std::string_view name, od::value& count) {
                                if (name == "input_tokens") {
                                    counts.input = values.count(count);
                                } else if (name == "output_tokens") {
                                    counts.output = values.count(count);
                                } else if (name == "cache_read_input_tokens") {
                                    counts.cacheRead = values.count(count);
                                } else if (name == "cache_creation_input_tokens") {
                                    counts.cacheWrite = values.count(count);
                                } else if (name == "cache_creation") {
                                    hourWrites = hourCacheWrites(values, count);
                                }
                            });
                        }
                    });
                }
            });
        if (!read || !assistant || !message || !usage || !timestamp) {
            return std::nullopt;
        }
        if (model == "<synthetic>") {
            return std::nullopt;
        }
        const bool shared = messageId && requestId && !requestId->empty();
        std::string key = messageId ? std::move(*messageId) : randomUuid();
        const std::size_t messageIdLength = key.size();
        key += ':';
        if (requestId) {
            key += *requestId;
        }
        ClaudeRecord record{*timestamp, model ? std::move(*model) : std::string("unknown"), counts,
                            std::move(key), shared};
        record.hourCacheWrite = std::min(hourWrites.value_or(0), counts.cacheWrite);
        record.sidechain = sidechain;
        record.messageIdLength = messageIdLength;
        return record;
    } catch (...) {
        // Out of memory on a huge line: the line gives nothing.
        return std::nullopt;
    }
}

namespace {

// The members of a Codex rollout line that tell what it is, read in one pass.
struct CodexLine {
    std::optional<TimePoint> timestamp;
    bool sessionMeta = false;
    bool rootUsageRecord = false;
    std::optional<std::string> rootThread;
    bool payloadObject = false;
    // The payload types the reader tells apart, compared in place: a word past the small-string
    // size would cost an allocation a line.
    enum class Payload : std::uint8_t { other, taskStarted, tokenCount, usageRecord };
    Payload payloadType = Payload::other;
    std::optional<std::string> id;
    bool forked = false;
    bool spawned = false;
    std::optional<double> startedAt;
    std::optional<std::string> payloadThread;
    TokenUsage total;
    bool hasTotal = false;
    std::optional<TokenUsage> last;
    CodexWindow primary;
    CodexWindow secondary;
};

std::optional<CodexLine> readCodexLine(std::string_view line) {
    CodexLine read;
    const bool readable =
        readObjectLine(line, [&](LineValues& values, std::string_view key, od::value& value) {
            if (key == "timestamp") {
                read.timestamp = UsageParser::date(values.text(value));
            } else if (key == "type") {
                const auto type = values.stringView(value);
                read.sessionMeta = type == "session_meta";
                read.rootUsageRecord = type == "token_usage_record";
            } else if (key == "thread_id") {
                read.rootThread = values.text(value);
            } else if (key == "payload") {
                CodexLine fresh;
                fresh.timestamp = read.timestamp;
                fresh.sessionMeta = read.sessionMeta;
                fresh.rootUsageRecord = read.rootUsageRecord;
                fresh.rootThread = std::move(read.rootThread);
                read = std::move(fresh);
                read.payloadObject = values.members(value, [&](std::string_view field, od::value& member) {
                    if (field == "type") {
                        const auto type = values.stringView(member);
                        read.payloadType = type == "token_count"          ? CodexLine::Payload::tokenCount
                                           : type == "task_started"       ? CodexLine::Payload::taskStarted
                                           : type == "token_usage_record" ? CodexLine::Payload::usageRecord
                                                                          : CodexLine::Payload::other;
                    } else if (field == "id") {
                        read.id = values.text(member);
                    } else if (field == "forked_from_id") {
                        const auto parent = values.stringView(member);
                        read.forked = parent && !parent->empty();
                    } else if (field == "source") {
                        bool subagent = false;
                        values.members(member, [&](std::string_view name, od::value&) {
                            subagent = subagent || name == "subagent";
                        });
                        read.spawned = subagent;
                    } else if (field == "started_at") {
                        read.startedAt = values.number(member);
                    } else if (field == "thread_id") {
                        read.payloadThread = values.text(member);
                    } else if (field == "info") {
                        read.total = {};
                        read.hasTotal = false;
                        read.last.reset();
                        values.members(member, [&](std::string_view name, od::value& info) {
                            if (name == "total_token_usage") {
                                const auto total = codexUsage(values, info);
                                read.total = total.value_or(TokenUsage{});
                                read.hasTotal = total.has_value();
                            } else if (name == "last_token_usage") {
                                read.last = codexUsage(values, info);
                            }
                        });
                    } else if (field == "rate_limits") {
                        read.primary = {};
                        read.secondary = {};
                        values.members(member, [&](std::string_view name, od::value& window) {
                            if (name == "primary") {
                                read.primary.read(values, window);
                            } else if (name == "secondary") {
                                read.secondary.read(values, window);
                            }
                        });
                    }
                });
            }
        });
    if (!readable) {
        return std::nullopt;
    }
    return read;
}

CodexRecord codexRecord(const CodexLine& read, TimePoint timestamp) {
    CodexRecord record{timestamp,    read.total, std::nullopt, std::nullopt,
                       std::nullopt, {},         read.last,    read.hasTotal};
    for (const CodexWindow* window : {&read.primary, &read.secondary}) {
        if (!window->present) {
            continue;
        }
        if (const auto reset = window->resetTime(timestamp)) {
            record.windows.push_back(QuotaWindow{window->minutes, window->usedPercent, *reset, false});
        }
    }
    // Shortest first; a window without a length counts as longer than any.
    std::stable_sort(record.windows.begin(), record.windows.end(),
                     [](const QuotaWindow& a, const QuotaWindow& b) {
                         return a.minutes && (!b.minutes || *a.minutes < *b.minutes);
                     });
    if (read.primary.present) {
        record.usedPercent = read.primary.usedPercent;
        record.windowMinutes = read.primary.minutes;
        record.resetsAt = read.primary.resetTime(timestamp);
    }
    return record;
}

} // namespace

std::optional<CodexRecord> UsageParser::codex(std::string_view line) {
    if (!mightBeCodexUsage(line)) {
        return std::nullopt;
    }
    try {
        const auto read = readCodexLine(line);
        if (!read || !read->payloadObject || read->payloadType != CodexLine::Payload::tokenCount ||
            !read->timestamp) {
            return std::nullopt;
        }
        return codexRecord(*read, *read->timestamp);
    } catch (...) {
        return std::nullopt;
    }
}

bool UsageParser::mightBeCodexTurnEvent(std::string_view line) {
    return containsTurnWord(line);
}

bool UsageParser::mightBeCodexEvent(std::string_view line) {
    return containsTurnWord(line) || containsBytes(line, "\"session_meta\"", 1, 9, From::start);
}

std::optional<CodexEvent> UsageParser::codexEvent(std::string_view line, bool first) {
    if (!(first ? mightBeCodexEvent(line) : mightBeCodexTurnEvent(line))) {
        return std::nullopt;
    }
    try {
        const auto read = readCodexLine(line);
        if (!read) {
            return std::nullopt;
        }
        CodexEvent event;
        event.timestamp = read->timestamp;
        if (read->sessionMeta) {
            if (!read->payloadObject) {
                return std::nullopt;
            }
            event.kind = CodexEvent::Kind::sessionMeta;
            event.thread = read->id;
            event.forked = read->forked;
            event.spawned = read->spawned;
            return event;
        }
        if (read->rootUsageRecord ||
            (read->payloadObject && read->payloadType == CodexLine::Payload::usageRecord)) {
            event.kind = CodexEvent::Kind::usageRecord;
            event.thread = read->payloadThread ? read->payloadThread : read->rootThread;
            return event;
        }
        if (!read->payloadObject) {
            return std::nullopt;
        }
        if (read->payloadType == CodexLine::Payload::taskStarted) {
            event.kind = CodexEvent::Kind::taskStarted;
            if (read->startedAt) {
                event.startedAt = offsetBy(TimePoint(), *read->startedAt);
            }
            return event;
        }
        if (read->payloadType == CodexLine::Payload::tokenCount && read->timestamp) {
            event.kind = CodexEvent::Kind::tokenCount;
            event.record = codexRecord(*read, *read->timestamp);
            return event;
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orlavo
