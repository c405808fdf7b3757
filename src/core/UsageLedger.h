#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/Calendar.h"
#include "core/Time.h"
#include "core/TokenUsage.h"
#include "core/UsageRecords.h"

namespace orlavo {

// Tokens, cost (US dollars) and counted calls of one day, or of a sum of days.
struct DailyUsage {
    TokenUsage tokens;
    double cost = 0;
    std::int64_t calls = 0;

    DailyUsage& operator+=(const DailyUsage& other);

    friend bool operator==(const DailyUsage&, const DailyUsage&) = default;

    nlohmann::json toJson() const;
    static std::optional<DailyUsage> fromJson(const nlohmann::json& json);
};

struct TimePointHash {
    std::size_t operator()(TimePoint t) const noexcept {
        return std::hash<TimePoint::rep>{}(t.time_since_epoch().count());
    }
};

// Usage by day. Each key is the start of a day in the user's calendar as the caller computed it;
// the ledger never changes a key.
struct UsageLedger {
    std::unordered_map<TimePoint, DailyUsage, TimePointHash> days;

    void add(TimePoint day, const TokenUsage& tokens, double cost, std::int64_t calls);
    void merge(const UsageLedger& other);
    // The sum of the days d with from <= d < to.
    DailyUsage total(TimePoint from, TimePoint to) const;

    // Priced Claude Code usage. Copies of one reply (one dedupe key) count as one call, whose
    // figures come from the copy with the highest output count (the later one on a tie): a
    // streamed reply logs placeholder counts first and the real ones last.
    static UsageLedger fromClaude(std::span<const ClaudeRecord> records, const Calendar& calendar);
    // Codex CLI usage from a session's running totals, in time order; a total that fell
    // becomes the new base.
    static UsageLedger fromCodex(std::span<const CodexRecord> records, const Calendar& calendar);

    friend bool operator==(const UsageLedger&, const UsageLedger&) = default;

    // {"days": [{"day": nanoseconds since 1970, "usage": {...}}, ...]}, days in ascending order.
    nlohmann::json toJson() const;
    static std::optional<UsageLedger> fromJson(const nlohmann::json& json);
};

} // namespace orlavo
