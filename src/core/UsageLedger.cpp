/*
 * Builds and combines usage ledgers keyed by day. DailyUsage sums tokens, cost and calls.
 * UsageLedger keys those sums by day start and can add, merge, total over a half-open range and
 * round-trip through JSON. fromClaude keeps one record per dedupe key and prices it; fromCodex
 * turns running totals into increments. Both map timestamps to day starts through the caller's
 * Calendar. Every addition goes through DailyUsage::operator+=, so token and call counts saturate
 * instead of overflowing.
 */
#include "core/UsageLedger.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/JsonValue.h"
#include "core/Pricing.h"

namespace orlavo {

DailyUsage& DailyUsage::operator+=(const DailyUsage& other) {
    tokens += other.tokens;
    cost += other.cost;
    // Cost is a double and is simply added; calls saturate like the token counts.
    calls = addCounts(calls, other.calls);
    return *this;
}

nlohmann::json DailyUsage::toJson() const {
    return {{"tokens", tokens.toJson()}, {"cost", cost}, {"calls", calls}};
}

std::optional<DailyUsage> DailyUsage::fromJson(const nlohmann::json& json) {
    const nlohmann::json* tokens = jsonMember(json, "tokens");
    const nlohmann::json* cost = jsonMember(json, "cost");
    const nlohmann::json* calls = jsonMember(json, "calls");
    // A missing or mistyped field leaves its value empty, and any empty value makes the whole day
    // unreadable.
    const auto tokenValue = tokens ? TokenUsage::fromJson(*tokens) : std::nullopt;
    const auto costValue = cost ? jsonNumber(*cost) : std::nullopt;
    const auto callsValue = calls ? jsonInteger(*calls) : std::nullopt;
    if (!tokenValue || !costValue || !callsValue) {
        return std::nullopt;
    }
    return DailyUsage{*tokenValue, *costValue, *callsValue};
}

void UsageLedger::add(TimePoint day, const TokenUsage& tokens, double cost, std::int64_t calls) {
    // operator[] creates a zeroed day on first use, so a new day and an existing one take the same
    // path.
    days[day] += DailyUsage{tokens, cost, calls};
}

void UsageLedger::merge(const UsageLedger& other) {
    for (const auto& [day, usage] : other.days) {
        days[day] += usage;
    }
}

DailyUsage UsageLedger::total(TimePoint from, TimePoint to) const {
    DailyUsage sum;
    for (const auto& [day, usage] : days) {
        // Keys are in hash order, so every day is visited and checked against the half-open range.
        if (from <= day && day < to) {
            sum += usage;
        }
    }
    return sum;
}

UsageLedger UsageLedger::fromClaude(std::span<const ClaudeRecord> records, const Calendar& calendar) {
    // One pick per key, in the order the keys first appear, so sums of costs come out the same
    // every time.
    std::unordered_map<std::string_view, std::size_t> slots;
    std::vector<std::size_t> picks;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // For a new key this stores the key's position in picks; for a repeated key, slot leads to
        // the existing position. The keys are views into records, which outlive the map within
        // this call.
        const auto [slot, inserted] = slots.try_emplace(records[i].dedupeKey, picks.size());
        if (inserted) {
            picks.push_back(i);
        } else if (records[i].usage.output >= records[picks[slot->second]].usage.output) {
            picks[slot->second] = i;
        }
    }
    UsageLedger ledger;
    // picks follow the order in which keys first appear, not hash order, so costs are added in the
    // same order on every run.
    for (const std::size_t index : picks) {
        const ClaudeRecord& record = records[index];
        ledger.add(calendar.startOfDay(record.timestamp), record.usage,
                   Pricing::cost(record.usage, record.model, record.hourCacheWrite), 1);
    }
    return ledger;
}

UsageLedger UsageLedger::fromCodex(std::span<const CodexRecord> records, const Calendar& calendar) {
    std::vector<const CodexRecord*> ordered;
    ordered.reserve(records.size());
    for (const CodexRecord& record : records) {
        ordered.push_back(&record);
    }
    // stable_sort keeps records with equal timestamps in input order, so ties are diffed in the
    // order given.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CodexRecord* a, const CodexRecord* b) { return a->timestamp < b->timestamp; });
    UsageLedger ledger;
    TokenUsage previous;
    for (const CodexRecord* record : ordered) {
        // operator- floors each field at zero, so a total that fell adds nothing yet still becomes
        // the base: totals 100, 40, 70 give increments 100, 0, 30.
        const TokenUsage increment = record->total - previous;
        previous = record->total;
        // An increment with no growth in any field adds neither tokens nor a call; cost is 0
        // because Codex usage is not priced here.
        if (increment.total() > 0) {
            ledger.add(calendar.startOfDay(record->timestamp), increment, 0, 1);
        }
    }
    return ledger;
}

nlohmann::json UsageLedger::toJson() const {
    std::vector<std::pair<TimePoint, DailyUsage>> sorted(days.begin(), days.end());
    // Sorting makes the output independent of the hash map's iteration order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [day, usage] : sorted) {
        // The day is written as its raw tick count, which fromJson turns back into a duration of
        // the same type.
        list.push_back({{"day", day.time_since_epoch().count()}, {"usage", usage.toJson()}});
    }
    return {{"days", list}};
}

std::optional<UsageLedger> UsageLedger::fromJson(const nlohmann::json& json) {
    const nlohmann::json* list = jsonMember(json, "days");
    if (!list || !list->is_array()) {
        return std::nullopt;
    }
    UsageLedger ledger;
    for (const nlohmann::json& entry : *list) {
        const nlohmann::json* day = jsonMember(entry, "day");
        const nlohmann::json* usage = jsonMember(entry, "usage");
        const auto dayValue = day ? jsonInteger(*day) : std::nullopt;
        const auto usageValue = usage ? DailyUsage::fromJson(*usage) : std::nullopt;
        // One bad entry rejects the whole ledger instead of skipping that day.
        if (!dayValue || !usageValue) {
            return std::nullopt;
        }
        // Adding rather than assigning means a day listed twice in the input is summed, not
        // overwritten.
        ledger.days[TimePoint(TimePoint::duration(*dayValue))] += *usageValue;
    }
    return ledger;
}

} // namespace orlavo
