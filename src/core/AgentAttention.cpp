#include "core/AgentAttention.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <unicode/unistr.h>

#include "core/OutsideText.h"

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
    return OutsideText::isBlank(static_cast<char32_t>(c));
}

// Heading marks, list bullets, quote marks and code fences.
bool isLeadingMark(UChar32 c) {
    return c == '#' || c == '*' || c == '>' || c == '-' || c == 0x2022 || c == '`';
}

// The line between `start` and `end` without blanks at either end and without the marks that lead
// it: removing a mark and trimming again, over and over, removes exactly the leading run of marks and
// blanks, so one pass does it. Then "**" and the remaining "`" go, also in one pass: pairs are taken
// left to right, as a search and replace would. At most `enough` code units are kept.
icu::UnicodeString content(const icu::UnicodeString& text, int32_t start, int32_t end, int32_t enough) {
    while (start < end) {
        const UChar32 c = text.char32At(start);
        if (!isBlank(c) && !isLeadingMark(c)) {
            break;
        }
        start = text.moveIndex32(start, 1);
    }
    while (end > start) {
        const int32_t before = text.moveIndex32(end, -1);
        if (!isBlank(text.char32At(before))) {
            break;
        }
        end = before;
    }
    icu::UnicodeString line;
    int32_t kept = start;
    int32_t i = start;
    while (i < end && line.length() + (i - kept) < enough) {
        const char16_t c = text.charAt(i);
        const int32_t mark = c == u'*' && i + 1 < end && text.charAt(i + 1) == u'*' ? 2 : c == u'`' ? 1 : 0;
        if (mark == 0) {
            ++i;
            continue;
        }
        line.append(text, kept, i - kept);
        i += mark;
        kept = i;
    }
    line.append(text, kept, i - kept);
    return line;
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
        // Enough of the line to tell whether it must be cut: a code point takes at most two units.
        const icu::UnicodeString line =
            content(whole, lineStart, lineEnd,
                    static_cast<int32_t>(std::min<std::size_t>(
                        2 * (std::max<std::size_t>(limit, 1) * OutsideText::kCodePointsPerCharacter + 1),
                        INT32_MAX)));
        lineStart = lineEnd + 1;
        if (!line.isEmpty()) {
            return OutsideText::fitted(
                std::u16string_view(line.getBuffer(), static_cast<std::size_t>(line.length())), limit);
        }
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
