/*
 * Builds the Monitors settings tab from a MonitorsInputs snapshot. content assembles five
 * sections: AI usage, This week, Meetings and media, an untitled battery section, and Agents and
 * budget. Rows that depend on state come from helpers: claudeLinkDetail maps the Claude link's
 * reason and state to text and an optional button, and linkRow wraps that as a row. Budget amounts
 * pass through toCents both ways. parseBudget turns typed text into the stored value through
 * StoredSettings::budgetUSD.accepted, and formatBudget turns a stored value back into field text.
 * Times, money and numbers are written in the inputs' locale and time zone.
 */
#include "settings/MonitorsTabContent.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <QDateTime>

#include "core/Budget.h"
#include "core/Format.h"
#include "core/StoredSettings.h"
#include "panel/controls/DisplayNumbers.h"
#include "settings/PreferencesContent.h"

namespace orlavo {

ClaudeLinkDetail claudeLinkDetail(ClaudeLink::State state, ClaudeLink::Reason reason) {
    // The reason is checked first. Any reason other than none returns its own text with no button,
    // whatever the state, and only none falls through to the state switch.
    switch (reason) {
    case ClaudeLink::Reason::none:
        break;
    case ClaudeLink::Reason::unreadable:
        return {
            "Orlavo can't read Claude Code's settings file, so it leaves it alone. Limits stay an estimate.",
            std::nullopt};
    case ClaudeLink::Reason::inexact:
        return {
            "Claude Code's settings file holds a value Orlavo can't write back unchanged, so it leaves it "
            "alone.",
            std::nullopt};
    }
    // Connected offers Disconnect. Available and moved both send LinkAction::connect under
    // different titles. needsMove, otherStatusLine and noClaude show text only.
    switch (state) {
    case ClaudeLink::State::connected:
        return {"Connected. Real 5-hour and weekly percentages appear after your next Claude Code reply. "
                "Subscription plans only.",
                LinkButton{"Disconnect", LinkAction::disconnect}};
    case ClaudeLink::State::available:
        return {
            "Claude Code reports its real 5-hour and weekly limits to a status line command. Connect adds "
            "Orlavo as that command in ~/.claude/settings.json. Nothing is sent anywhere.",
            LinkButton{"Connect", LinkAction::connect}};
    case ClaudeLink::State::moved:
        return {
            "Claude Code is connected to a copy of Orlavo that has moved or been replaced. Press Reconnect "
            "to point it at this one.",
            LinkButton{"Reconnect", LinkAction::connect}};
    case ClaudeLink::State::needsMove:
        return {
            "Orlavo is running from a mounted AppImage. Install or extract it and open it from there, then "
            "connect. Connecting from the mount would break when it closes.",
            std::nullopt};
    case ClaudeLink::State::otherStatusLine:
        return {
            "You already use a custom status line in Claude Code, so Orlavo will not replace it. Limits stay "
            "an estimate.",
            std::nullopt};
    case ClaudeLink::State::noClaude:
        return {"Claude Code was not found on this computer.", std::nullopt};
    }
    // Reached only for a state outside the switch, giving empty text and no button.
    return {};
}

namespace MonitorsTab {

namespace {

using Preferences::footnote;
using Preferences::settingLabel;

std::string timeOfDay(TimePoint time, const QLocale& locale, const QTimeZone& zone) {
    // The time point becomes milliseconds since the epoch, is placed in the given zone, and only
    // its time of day is formatted with the locale's short time format.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone);
    return locale.toString(local.time(), DisplayNumbers::shortTimeFormat(locale)).toStdString();
}

// Beyond this an amount has no cents left to round in a double.
constexpr double kCentsLimit = 1e13;

double toCents(double amount) {
    // Amounts round to two decimals: 19.996 becomes 1999.6 cents, which rounds to 2000, giving 20.
    // NaN and infinities fail the comparison and come back unchanged, as do amounts at or above
    // the limit.
    return amount < kCentsLimit ? std::round(amount * 100) / 100 : amount;
}

} // namespace

LinkRow linkRow(ClaudeLink::State state, ClaudeLink::Reason reason) {
    ClaudeLinkDetail detail = claudeLinkDetail(state, reason);
    // The detail text is moved into the label, and the optional button is passed on with it.
    return {settingLabel("gauge.with.needle", "Claude Code limits", std::move(detail.text)), detail.button};
}

std::string geminiDetail(const UsageSnapshot& usage) {
    // The "no sessions" sentence appears only after a scan has finished without Gemini data.
    // Before the first scan, scannedAt is empty, so just the source folder is named.
    if (!usage.gemini.available && usage.scannedAt) {
        return "Tokens from ~/.gemini/tmp. No sessions found on this computer yet.";
    }
    return "Tokens from ~/.gemini/tmp.";
}

LastScanRow lastScan(const MonitorsInputs& inputs) {
    LastScanRow row;
    // The spinner follows the scanning flag on its own, so it can show next to an older scan's
    // time.
    row.spinner = inputs.scanning;
    if (!inputs.usage.scannedAt) {
        row.text = "Not yet";
    } else {
        // For example, a 14:05 scan of 312 files gives "14:05 · 312 files".
        row.text = timeOfDay(*inputs.usage.scannedAt, inputs.locale, inputs.zone) + " · " +
                   std::to_string(inputs.usage.filesScanned) + " files";
    }
    return row;
}

std::vector<ValueRow> thisWeek(const MonitorsInputs& inputs) {
    const UsageSnapshot& usage = inputs.usage;
    // Gemini has no prices, so it never adds to the spend.
    const double spent = usage.claude.month.cost + usage.codex.month.cost;
    std::vector<ValueRow> rows;
    rows.push_back(
        {"This month", Format::usd(spent) + " estimated · pace " +
                           Format::usd(Budget::projectedMonth(spent, inputs.now, inputs.calendar))});
    // The Claude row reports the week's tokens, cost and call count.
    rows.push_back({"Claude Code", Format::tokens(usage.claude.week.tokens.total()) + " tokens · " +
                                       Format::usd(usage.claude.week.cost) + " · " +
                                       std::to_string(usage.claude.week.calls) + " calls"});
    std::string codex = Format::tokens(usage.codex.week.tokens.total()) + " tokens";
    // The limit share is added only when the Codex snapshot reports a used percent; otherwise the
    // row shows tokens alone.
    if (usage.codex.usedPercent) {
        codex += " · " + DisplayNumbers::wholeText(*usage.codex.usedPercent) + "% of limit used";
    }
    rows.push_back({"ChatGPT Codex", std::move(codex)});
    return rows;
}

bool showsCalendarAccess(bool meetingsEnabled, CalendarAuthorization status) {
    // Only a denied or restricted calendar shows the access row, and only while Meetings is on;
    // notDetermined and granted states hide it.
    return meetingsEnabled &&
           (status == CalendarAuthorization::denied || status == CalendarAuthorization::restricted);
}

std::string batteryFooter(const std::optional<BatteryState>& battery, BatterySource source) {
    // Without a battery the footer explains the hidden tile, whatever the source. With one, it
    // names how readings arrive.
    if (!battery) {
        return "No internal battery was detected on this computer, so the tile stays hidden.";
    }
    return source == BatterySource::upower ? "Updates arrive from UPower power events; there is no polling."
                                           : "Read from the kernel's power-supply folder once a minute.";
}

double parseBudget(const QString& text, const QLocale& locale) {
    bool ok = false;
    // The text is trimmed and then parsed with the locale's own separators, so in a locale with a
    // decimal comma " 12,5 " gives 12.5.
    const double amount = locale.toDouble(text.trimmed(), &ok);
    // A text that is no number counts as a stored one does.
    return StoredSettings::budgetUSD.accepted(ok ? toCents(amount)
                                                 : std::numeric_limits<double>::quiet_NaN());
}

QString formatBudget(double budgetUSD, const QLocale& locale) {
    // Zero, negatives, NaN and infinities all give an empty text, so the field shows its
    // placeholder.
    if (!std::isfinite(budgetUSD) || !(budgetUSD > 0)) {
        return {};
    }
    // Formatting with 'f' and 2 always writes two fraction digits, plus any group separators the
    // locale uses, before the trimming below.
    QString text = locale.toString(toCents(budgetUSD), 'f', 2);
    // Two fraction digits at most, none when they are zeros: "12,5", "25".
    const QString zero = locale.zeroDigit();
    const QString point = locale.decimalPoint();
    // The point check keeps zeros in a number that has no fraction part. Traced: 25 gives "25.00",
    // then "25.", then "25", while 12.5 gives "12.50", then "12.5".
    if (text.contains(point)) {
        // Zeros come off one at a time until a non-zero digit or the decimal point is reached.
        while (text.endsWith(zero)) {
            text.chop(zero.size());
        }
        if (text.endsWith(point)) {
            text.chop(point.size());
        }
    }
    return text;
}

BudgetRow budget(double budgetUSD, const QLocale& locale) {
    BudgetRow row;
    row.text = formatBudget(budgetUSD, locale).toStdString();
    for (double preset : budgetPresets) {
        const std::string title = Format::usd(preset);
        // Exact equality is enough here because stored amounts are whole cents; a typed 25.004 is
        // stored as 25 and highlights the $25 preset.
        const bool highlighted = budgetUSD == preset;
        // The formatted dollar title serves as both the label and the id, and the preset's amount
        // travels with it for the button's action.
        row.presets.push_back(
            {title, title, preset, highlighted, highlighted ? ColorRole::blueDeep : ColorRole::primary});
    }
    return row;
}

SettingsForm content(const MonitorsInputs& inputs) {
    SettingsForm form;

    SettingsSection usage{"AI usage",
                          {},
                          footnote("Usage is read from transcripts the CLIs already keep on this "
                                   "computer, for the last 8 days. Costs are estimates from "
                                   "published list prices and do not reflect subscription plans. "
                                   "Nothing is uploaded.")};
    usage.rows.push_back(SwitchRow{
        SettingSwitch::trackClaude,
        settingLabel("sparkles", "Claude Code", "Tokens and estimated cost from ~/.claude/projects."),
        inputs.trackClaude});
    // The link row sits right under the Claude switch and only while tracking is on, so turning
    // tracking off hides the connect controls.
    if (inputs.trackClaude) {
        usage.rows.push_back(linkRow(inputs.claudeLink, inputs.claudeLinkReason));
    }
    usage.rows.push_back(SwitchRow{
        SettingSwitch::trackCodex,
        settingLabel("terminal", "ChatGPT Codex CLI", "Tokens and rate-limit window from ~/.codex/sessions."),
        inputs.trackCodex});
    usage.rows.push_back(SwitchRow{SettingSwitch::trackGemini,
                                   settingLabel("diamond", "Gemini CLI", geminiDetail(inputs.usage)),
                                   inputs.trackGemini});
    usage.rows.push_back(lastScan(inputs));
    form.push_back(std::move(usage));

    SettingsSection week{"This week", {}, std::nullopt};
    // The rows from thisWeek are moved into the section one at a time, since the section holds its
    // own row list.
    for (ValueRow& row : thisWeek(inputs)) {
        week.rows.push_back(std::move(row));
    }
    form.push_back(std::move(week));

    SettingsSection media{
        "Meetings and media",
        {},
        footnote("Meetings reads your desktop's calendars when turned on. Now Playing talks to "
                 "music players over MPRIS. The microphone indicator reads whether the default "
                 "input is in use and never accesses audio.")};
    media.rows.push_back(
        SwitchRow{SettingSwitch::meetingsEnabled,
                  settingLabel("calendar", "Meetings",
                               "Next event with a one-click Join for Zoom, Google Meet, Teams, "
                               "Webex, and FaceTime."),
                  inputs.meetingsEnabled});
    // The access row goes between the Meetings and Now Playing switches only in the case
    // showsCalendarAccess accepts.
    if (showsCalendarAccess(inputs.meetingsEnabled, inputs.calendarStatus)) {
        media.rows.push_back(CalendarAccessRow{});
    }
    media.rows.push_back(
        SwitchRow{SettingSwitch::nowPlayingEnabled,
                  settingLabel("music.note", "Now Playing",
                               "Current track and controls for your music player and Spotify "
                               "while they are running."),
                  inputs.nowPlayingEnabled});
    media.rows.push_back(
        SwitchRow{SettingSwitch::micIndicator,
                  settingLabel("mic.fill", "Microphone indicator",
                               "Orange dot whenever an app is capturing your microphone, such "
                               "as during calls."),
                  inputs.micIndicator});
    form.push_back(std::move(media));

    // An untitled section holds the battery switch; its footnote changes with battery presence and
    // source.
    form.push_back({"",
                    {SwitchRow{SettingSwitch::showBattery,
                               settingLabel("battery.75percent", "Battery",
                                            "Percentage, charging state, and time remaining in the panel."),
                               inputs.showBattery}},
                    footnote(batteryFooter(inputs.battery, inputs.batterySource))});

    // The agent switch and the budget row share one section, and the budget row's text and presets
    // come from budget.
    form.push_back(
        {"Agents and budget",
         {SwitchRow{SettingSwitch::agentsEnabled,
                    settingLabel("bell.badge", "Agent attention",
                                 "Show which Claude Code and Codex sessions are working, finished, "
                                 "or asking you a question."),
                    inputs.agentsEnabled},
          budget(inputs.budgetUSD, inputs.locale)},
         footnote("Agent state comes from the session files Claude Code and Codex already keep "
                  "locally; nothing is sent anywhere. The budget compares estimated month-to-date "
                  "cost with your ceiling and shows the pace, burn rate, and the Codex reset "
                  "countdown. Set it to 0 to turn it off.")});
    return form;
}

} // namespace MonitorsTab

} // namespace orlavo
