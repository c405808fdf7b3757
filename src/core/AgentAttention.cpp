#include "core/AgentAttention.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace orlavo {

namespace {

// now − then in seconds. Time points far apart can overflow the tick count; such a gap is
// larger than any threshold, so it counts as infinite.
double secondsBetween(TimePoint then, TimePoint now) {
    std::int64_t ticks = 0;
    if (__builtin_sub_overflow(now.time_since_epoch().count(), then.time_since_epoch().count(), &ticks)) {
        return now > then ? std::numeric_limits<double>::infinity()
                          : -std::numeric_limits<double>::infinity();
    }
    return std::chrono::duration_cast<Seconds>(TimePoint::duration(ticks)).count();
}

bool isLineBreak(char16_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isBlank(UChar32 c) {
    return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
}

// Heading marks, list bullets, quote marks and code fences.
bool isLeadingMark(UChar32 c) {
    return c == '#' || c == '*' || c == '>' || c == '-' || c == 0x2022 || c == '`';
}

void trimBlanks(icu::UnicodeString& line) {
    int32_t end = line.length();
    while (end > 0) {
        const int32_t before = line.moveIndex32(end, -1);
        if (!isBlank(line.char32At(before))) {
            break;
        }
        end = before;
    }
    int32_t start = 0;
    while (start < end && isBlank(line.char32At(start))) {
        start = line.moveIndex32(start, 1);
    }
    line.retainBetween(start, end);
}

// A character iterator per thread: making one loads rules, and summaries are made in batches.
icu::BreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        return made;
    }();
    return iterator.get();
}

// The offset after the first `count` user-perceived characters, or nothing when the line has
// no more than `count`. Should ICU's rules fail to load, code points stand in for characters.
std::optional<int32_t> offsetAfterCharacters(const icu::UnicodeString& line, std::size_t count) {
    icu::BreakIterator* breaks = characterBreaks();
    if (breaks) {
        breaks->setText(line);
        breaks->first();
    }
    int32_t offset = 0;
    for (std::size_t seen = 0; seen < count && offset < line.length(); ++seen) {
        offset = breaks ? breaks->next() : line.moveIndex32(offset, 1);
        if (offset == icu::BreakIterator::DONE) {
            offset = line.length();
        }
    }
    if (offset < line.length()) {
        return offset;
    }
    return std::nullopt;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string bytes;
    text.toUTF8String(bytes);
    return bytes;
}

} // namespace

AgentState AgentAttention::claudeState(std::string_view status, const std::vector<std::string>& lastToolNames,
                                       std::optional<std::string_view> lastType, TimePoint updatedAt,
                                       TimePoint now, Seconds finishedAfter) {
    if (status == "busy") {
        return AgentState::working;
    }
    if (lastType == "assistant" &&
        std::find(lastToolNames.begin(), lastToolNames.end(), "AskUserQuestion") != lastToolNames.end()) {
        return AgentState::question;
    }
    if (secondsBetween(updatedAt, now) > finishedAfter.count()) {
        return AgentState::finished;
    }
    return AgentState::needsYou;
}

AgentState AgentAttention::codexState(std::optional<std::string_view> lastTaskEvent, TimePoint modifiedAt,
                                      TimePoint now, Seconds staleAfter, Seconds finishedAfter) {
    const double age = secondsBetween(modifiedAt, now);
    if (lastTaskEvent == "task_started") {
        return age < staleAfter.count() ? AgentState::working : AgentState::finished;
    }
    if (lastTaskEvent == "task_complete") {
        return age < finishedAfter.count() ? AgentState::needsYou : AgentState::finished;
    }
    return AgentState::finished;
}

std::optional<std::string> AgentAttention::summary(std::optional<std::string_view> text, std::size_t limit) {
    if (!text) {
        return std::nullopt;
    }
    limit = std::max<std::size_t>(limit, 1);
    // Invalid UTF-8 becomes U+FFFD rather than being dropped.
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text->data(), static_cast<int32_t>(std::min<std::size_t>(text->size(), INT32_MAX))));
    int32_t lineStart = 0;
    while (lineStart < whole.length()) {
        int32_t lineEnd = lineStart;
        while (lineEnd < whole.length() && !isLineBreak(whole.charAt(lineEnd))) {
            ++lineEnd;
        }
        // A carriage return before a line feed leaves an empty line, which is skipped like any other.
        icu::UnicodeString line(whole, lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        trimBlanks(line);
        while (!line.isEmpty() && isLeadingMark(line.char32At(0))) {
            line.remove(0, U16_LENGTH(line.char32At(0)));
            trimBlanks(line);
        }
        line.findAndReplace(u"**", u"");
        line.findAndReplace(u"`", u"");
        if (line.isEmpty()) {
            continue;
        }
        if (!offsetAfterCharacters(line, limit)) {
            return utf8(line);
        }
        icu::UnicodeString piece(line, 0, *offsetAfterCharacters(line, limit - 1));
        trimBlanks(piece);
        piece.append(static_cast<UChar32>(0x2026));
        return utf8(piece);
    }
    return std::nullopt;
}

std::string AgentAttention::projectName(std::string_view cwd) {
    while (!cwd.empty() && cwd.back() == '/') {
        cwd.remove_suffix(1);
    }
    if (cwd.empty()) {
        return "Home";
    }
    const auto slash = cwd.rfind('/');
    return std::string(slash == std::string_view::npos ? cwd : cwd.substr(slash + 1));
}

std::vector<AgentSession> AgentAttention::sorted(std::vector<AgentSession> sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), [](const AgentSession& a, const AgentSession& b) {
        if (a.state != b.state) {
            return a.state < b.state;
        }
        return a.updatedAt > b.updatedAt;
    });
    return sessions;
}

} // namespace orlavo
