#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/QuotaWindow.h"
#include "core/Time.h"

namespace orlavo {

// The current Claude Code block estimated from message times, for when Claude Code
// has reported no limit figures.
namespace ClaudeWindow {
// The end of the block that holds the latest message at or before now, if it is still running.
std::optional<TimePoint> resetsAt(std::vector<TimePoint> times, TimePoint now, double hours);
} // namespace ClaudeWindow

// The "rate_limits" part of Claude Code's status JSON, as kept in the limits file.
namespace ClaudeLimits {
// The limits record (compact, sorted keys) from status JSON, or nothing without "rate_limits".
std::optional<std::string> trimmed(std::string_view statusJson);
// The five-hour and seven-day windows of status JSON or a stored record, dropping those already reset.
std::vector<QuotaWindow> parse(std::string_view bytes, TimePoint now);
// "5h 77% left · week 40% left", or the product name when no window has a figure.
std::string statusText(const std::vector<QuotaWindow>& windows);
} // namespace ClaudeLimits

} // namespace orlavo
