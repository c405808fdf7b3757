/*
 * Reads the "rate_limits" member of Claude Code's status JSON, trims it to the record kept in the
 * limits file, and turns its five-hour and seven-day windows into QuotaWindows and a short status
 * text. parse accepts both the full status JSON and a trimmed record, since both hold
 * "rate_limits" at the top level. ClaudeWindow, used when no figures were reported, estimates when
 * the current block ends from message times alone, grouping messages into fixed-length blocks that
 * begin on a whole hour.
 */
#include "core/ClaudeLimits.h"

#include <algorithm>
#include <cmath>

#include "core/JsonValue.h"

namespace orlavo {

namespace {

// One window parse looks for: its JSON key and its length in minutes.
struct WindowRow {
    const char* key;
    std::int64_t minutes;
};

constexpr WindowRow kWindowRows[] = {{"five_hour", 300}, {"seven_day", 10080}};

// A "rate_limits" that is not an object counts as missing.
const nlohmann::json* rateLimits(const nlohmann::json& root) {
    const nlohmann::json* limits = jsonMember(root, "rate_limits");
    return limits && limits->is_object() ? limits : nullptr;
}

} // namespace

// Times arrive by value, so sorting leaves the caller's list untouched.
std::optional<TimePoint> ClaudeWindow::resetsAt(std::vector<TimePoint> times, TimePoint now, double hours) {
    // Blocks longer than the time horizon are not blocks; this also keeps the arithmetic in range.
    if (!(hours > 0) || hours * 3600 > kTimeHorizonSeconds) {
        return std::nullopt;
    }
    const auto length = std::chrono::duration_cast<TimePoint::duration>(Seconds(hours * 3600));
    std::sort(times.begin(), times.end());
    std::optional<TimePoint> start;
    for (const TimePoint t : times) {
        // Times are sorted, so the first one after now ends the scan.
        if (t > now) {
            break;
        }
        // A message at or after the current block's end opens a new block at its hour. Five hours,
        // messages at 09:40 and 14:50: the first block runs 09:00 to 14:00; 14:50 opens 14:00 to
        // 19:00.
        if (!start || t >= *start + length) {
            start = std::chrono::floor<std::chrono::hours>(t);
        }
    }
    // Nothing when no message lies at or before now, or when the last block has already ended.
    if (!start || !(*start + length > now)) {
        return std::nullopt;
    }
    return *start + length;
}

std::optional<std::string> ClaudeLimits::trimmed(std::string_view statusJson) {
    const auto root = parseJsonDocument(statusJson);
    if (!root) {
        return std::nullopt;
    }
    const nlohmann::json* limits = rateLimits(*root);
    if (!limits) {
        return std::nullopt;
    }
    // nlohmann's objects keep their keys sorted, and dump() without indent is compact.
    const nlohmann::json record = {{"rate_limits", *limits}};
    // ensure_ascii off keeps non-ASCII text as UTF-8; the replace handler swaps invalid UTF-8 for
    // a replacement character instead of throwing.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<QuotaWindow> ClaudeLimits::parse(std::string_view bytes, TimePoint now) {
    std::vector<QuotaWindow> windows;
    const auto root = parseJsonDocument(bytes);
    if (!root) {
        return windows;
    }
    const nlohmann::json* limits = rateLimits(*root);
    if (!limits) {
        return windows;
    }
    for (const WindowRow& row : kWindowRows) {
        const nlohmann::json* window = jsonMember(*limits, row.key);
        if (!window || !window->is_object()) {
            continue;
        }
        const nlohmann::json* used = jsonMember(*window, "used_percentage");
        const nlohmann::json* resets = jsonMember(*window, "resets_at");
        const auto usedValue = used ? jsonNumber(*used) : std::nullopt;
        const auto resetsValue = resets ? jsonNumber(*resets) : std::nullopt;
        // A window needs both figures as numbers; otherwise it is skipped.
        if (!usedValue || !resetsValue) {
            continue;
        }
        const auto resetTime = timeFromEpochSeconds(*resetsValue, now);
        // A reset time that cannot be placed, or is not after now, drops the window as already
        // reset.
        if (!resetTime || !(*resetTime > now)) {
            continue;
        }
        // NaN counts as 0% used.
        const double percent = std::isnan(*usedValue) ? 0.0 : std::clamp(*usedValue, 0.0, 100.0);
        windows.push_back(QuotaWindow{row.minutes, percent, *resetTime, false});
    }
    return windows;
}

std::string ClaudeLimits::statusText(const std::vector<QuotaWindow>& windows) {
    std::string text;
    for (const QuotaWindow& window : windows) {
        // Windows without a used figure add nothing to the text.
        if (!window.usedPercent) {
            continue;
        }
        // 10080 minutes reads "week"; other windows keep their own label.
        const std::string name = window.minutes == 10080 ? "week" : window.label();
        // Percents from parse lie within 0-100; clamping keeps any other caller in range too.
        const double left = std::clamp(100.0 - *window.usedPercent, 0.0, 100.0);
        // Used 22.6% leaves 77.4%, shown as 77.
        const long figure = std::isnan(left) ? 0 : std::lround(left);
        if (!text.empty()) {
            text += " \u00B7 ";
        }
        text += name + " " + std::to_string(figure) + "% left";
    }
    // With no figure at all, the text falls back to the product name.
    return text.empty() ? "Orlavo" : text;
}

} // namespace orlavo
