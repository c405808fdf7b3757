#pragma once

#include <array>
#include <optional>
#include <string>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "claude/ClaudeLink.h"
#include "core/BatteryState.h"
#include "core/Calendar.h"
#include "core/StoredSettings.h"
#include "core/Time.h"
#include "monitors/UsageSnapshot.h"
#include "platform/CalendarStore.h"
#include "settings/SettingsRows.h"

namespace orlavo {

// Where battery readings come from, which the battery footer names.
enum class BatterySource { upower, kernelFolder };

struct ClaudeLinkDetail {
    std::string text;
    std::optional<LinkButton> button;

    friend bool operator==(const ClaudeLinkDetail&, const ClaudeLinkDetail&) = default;
};

// The monthly budgets offered as one-press buttons, in US dollars.
inline constexpr std::array<double, 4> budgetPresets = {25, 50, 100, 200};

struct MonitorsInputs {
    bool trackClaude = StoredSettings::trackClaude.initial;
    bool trackCodex = StoredSettings::trackCodex.initial;
    bool trackGemini = StoredSettings::trackGemini.initial;
    ClaudeLink::State claudeLink = ClaudeLink::State::noClaude;
    ClaudeLink::Reason claudeLinkReason = ClaudeLink::Reason::none;
    UsageSnapshot usage;
    bool scanning = false;
    bool meetingsEnabled = StoredSettings::meetingsEnabled.initial;
    CalendarAuthorization calendarStatus = CalendarAuthorization::notDetermined;
    bool nowPlayingEnabled = StoredSettings::nowPlayingEnabled.initial;
    bool micIndicator = StoredSettings::micIndicator.initial;
    bool showBattery = StoredSettings::showBattery.initial;
    std::optional<BatteryState> battery;
    BatterySource batterySource = BatterySource::upower;
    bool agentsEnabled = StoredSettings::agentsEnabled.initial;
    double budgetUSD = StoredSettings::budgetUSD.initial;
    TimePoint now;
    Calendar calendar = Calendar::utc();
    QLocale locale = QLocale::system();
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// The text and button for the state; a reason to leave the settings file alone has its own text
// and no button.
ClaudeLinkDetail claudeLinkDetail(ClaudeLink::State state,
                                  ClaudeLink::Reason reason = ClaudeLink::Reason::none);

namespace MonitorsTab {

LinkRow linkRow(ClaudeLink::State state, ClaudeLink::Reason reason = ClaudeLink::Reason::none);
std::string geminiDetail(const UsageSnapshot& usage);
// "Not yet" before the first scan, else "14:05 · 312 files" in the locale's short time of day.
LastScanRow lastScan(const MonitorsInputs& inputs);
// "This month", "Claude Code" and "ChatGPT Codex".
std::vector<ValueRow> thisWeek(const MonitorsInputs& inputs);
bool showsCalendarAccess(bool meetingsEnabled, CalendarAuthorization status);
std::string batteryFooter(const std::optional<BatteryState>& battery, BatterySource source);

// What the budget field stores for a text typed in the locale: the amount to the cent, a billion
// for more than that, or 0 (no budget) for anything negative, not a finite number, or not a number
// at all.
double parseBudget(const QString& text, const QLocale& locale);
// The field's text: the amount in the locale with 0 to 2 fraction digits, empty (the placeholder)
// without a budget.
QString formatBudget(double budgetUSD, const QLocale& locale);
BudgetRow budget(double budgetUSD, const QLocale& locale);

SettingsForm content(const MonitorsInputs& inputs);

} // namespace MonitorsTab

} // namespace orlavo
