#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/QuotaWindow.h"
#include "core/Time.h"
#include "core/UsageLedger.h"

namespace orlavo {

// One tool's part of a usage scan.
struct ProviderUsage {
    DailyUsage today;
    DailyUsage week;
    DailyUsage month;
    // US dollars per hour over the last hour; Claude Code only.
    double hourCost = 0;
    std::int64_t hourTokens = 0;
    // The tool's log folder exists.
    bool available = false;
    // The primary window of the newest Codex record.
    std::optional<double> usedPercent;
    std::optional<std::int64_t> windowMinutes;
    std::optional<TimePoint> resetsAt;
    std::vector<QuotaWindow> windows;

    friend bool operator==(const ProviderUsage&, const ProviderUsage&) = default;
};

// The result of one usage scan. The default value is the empty snapshot.
struct UsageSnapshot {
    ProviderUsage claude;
    ProviderUsage codex;
    ProviderUsage gemini;
    std::optional<TimePoint> scannedAt;
    std::int64_t filesScanned = 0;

    friend bool operator==(const UsageSnapshot&, const UsageSnapshot&) = default;
};

} // namespace orlavo
