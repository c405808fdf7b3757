/*
 * Checks MonitorsTab, the builder for the Monitors settings tab, as pure functions of a
 * MonitorsInputs value. inputs() fixes the clock at noon UTC, the UTC zone and a US English
 * locale, so text that depends on time, zone or locale stays stable. Tests copy it and change only
 * the fields they examine. linkRow and claudeLinkDetail cover the status line link, lastScan,
 * thisWeek and geminiDetail cover usage text, and parseBudget and formatBudget convert the budget
 * field both ways. content assembles the whole form, and later tests index into its section order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "settings/FormRows.h"
#include "settings/MonitorsTabContent.h"

namespace orlavo {
namespace {

using State = ClaudeLink::State;
using test::rowsOf;

// German uses a comma for decimals and dots for grouping, American the reverse; the budget and
// time cases depend on this contrast.
const QLocale german(QLocale::German, QLocale::Germany);
const QLocale american(QLocale::English, QLocale::UnitedStates);

// Hour 24 is accepted and lands on midnight at the start of the following day.
TimePoint utc(int hour, int minute) {
    // 2026-03-10 in UTC.
    return TimePoint(std::chrono::seconds(1'773'100'800 + hour * 3600 + minute * 60));
}

MonitorsInputs inputs() {
    MonitorsInputs in;
    in.now = utc(12, 0);
    in.zone = QTimeZone::utc();
    in.locale = american;
    return in;
}

TEST(ClaudeLinkRow, TextAndButtonPerState) {
    struct Case {
        State state;
        std::string textStart;
        std::optional<LinkButton> button;
    };
    // Only the first three states offer a button, and reconnecting uses the same connect action as
    // connecting.
    const Case cases[] = {
        {State::connected, "Connected. Real 5-hour and weekly percentages appear",
         LinkButton{"Disconnect", LinkAction::disconnect}},
        {State::available, "Claude Code reports its real 5-hour and weekly limits",
         LinkButton{"Connect", LinkAction::connect}},
        {State::moved, "Claude Code is connected to a copy of Orlavo that has moved",
         LinkButton{"Reconnect", LinkAction::connect}},
        {State::needsMove, "Orlavo is running from a mounted AppImage.", std::nullopt},
        {State::otherStatusLine, "You already use a custom status line in Claude Code", std::nullopt},
        {State::noClaude, "Claude Code was not found on this computer.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.state));
        const LinkRow row = MonitorsTab::linkRow(c.state);
        EXPECT_EQ(row.label.symbol, "gauge.with.needle");
        EXPECT_EQ(row.label.title, "Claude Code limits");
        // rfind at position 0 checks that the detail begins with the expected words; the next line
        // ties the row's text to claudeLinkDetail so both give one wording.
        EXPECT_EQ(row.label.detail.rfind(c.textStart, 0), 0u) << row.label.detail;
        EXPECT_EQ(row.label.detail, claudeLinkDetail(c.state).text);
        EXPECT_EQ(row.button, c.button);
        // No state's detail may mention "Mac".
        EXPECT_EQ(row.label.detail.find("Mac"), std::string::npos);
    }
    EXPECT_EQ(claudeLinkDetail(State::needsMove).text,
              "Orlavo is running from a mounted AppImage. Install or extract it and open it from there, then "
              "connect. Connecting from the mount would break when it closes.");
}

TEST(ClaudeLinkRow, AReasonToLeaveTheSettingsAloneHasItsOwnTextAndNoButton) {
    using Reason = ClaudeLink::Reason;
    const std::pair<Reason, std::string> cases[] = {
        {Reason::unreadable,
         "Orlavo can't read Claude Code's settings file, so it leaves it alone. Limits stay an estimate."},
        {Reason::inexact, "Claude Code's settings file holds a value Orlavo can't write back unchanged, so "
                          "it leaves it alone."},
    };
    for (const auto& [reason, text] : cases) {
        SCOPED_TRACE(toString(reason));
        // A reason replaces the state's own detail and removes the button.
        const LinkRow row = MonitorsTab::linkRow(State::otherStatusLine, reason);
        EXPECT_EQ(row.label.detail, text);
        EXPECT_FALSE(row.button);
        // Whatever the state, so a button never offers an edit that would be refused.
        EXPECT_EQ(MonitorsTab::linkRow(State::connected, reason), row);

        // content passes the state and reason through to the same row that linkRow builds.
        MonitorsInputs in = inputs();
        in.claudeLink = State::otherStatusLine;
        in.claudeLinkReason = reason;
        const auto rows = rowsOf<LinkRow>(MonitorsTab::content(in));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], row);
    }
    // Passing Reason::none gives the same row as leaving the reason out.
    EXPECT_EQ(MonitorsTab::linkRow(State::otherStatusLine, Reason::none),
              MonitorsTab::linkRow(State::otherStatusLine));
}

TEST(ClaudeLinkRow, ShownOnlyWhileClaudeCodeIsTracked) {
    MonitorsInputs in = inputs();
    in.claudeLink = State::connected;
    const SettingsForm tracked = MonitorsTab::content(in);
    ASSERT_EQ(rowsOf<LinkRow>(tracked).size(), 1u);
    // Right under the Claude Code switch.
    EXPECT_TRUE(std::holds_alternative<LinkRow>(tracked[0].rows[1]));

    // With tracking off the link row is dropped from the form entirely.
    in.trackClaude = false;
    EXPECT_TRUE(rowsOf<LinkRow>(MonitorsTab::content(in)).empty());
}

TEST(GeminiDetail, ShortUntilAScanFindsNoGeminiFolder) {
    const std::string shortText = "Tokens from ~/.gemini/tmp.";
    const std::string longText = "Tokens from ~/.gemini/tmp. No sessions found on this computer yet.";
    UsageSnapshot usage;
    // The long text needs both a finished scan, shown by scannedAt being set, and gemini.available
    // false; before any scan the short text shows.
    EXPECT_EQ(MonitorsTab::geminiDetail(usage), shortText) << "before any scan, even without the folder";
    usage.scannedAt = utc(9, 0);
    EXPECT_EQ(MonitorsTab::geminiDetail(usage), longText);
    usage.gemini.available = true;
    EXPECT_EQ(MonitorsTab::geminiDetail(usage), shortText);
}

TEST(LastScan, NotYetUntilTheFirstScanThenTimeOfDayAndFiles) {
    MonitorsInputs in = inputs();
    // With no scannedAt the text is "Not yet"; the button title does not change with state.
    LastScanRow row = MonitorsTab::lastScan(in);
    EXPECT_EQ(row.title, "Last scan");
    EXPECT_EQ(row.text, "Not yet");
    EXPECT_FALSE(row.spinner);
    EXPECT_EQ(row.button, "Rescan");

    // The spinner follows scanning alone, while the text still reports the last finished scan.
    in.scanning = true;
    EXPECT_TRUE(MonitorsTab::lastScan(in).spinner);
    EXPECT_EQ(MonitorsTab::lastScan(in).text, "Not yet");

    in.usage.scannedAt = utc(14, 5);
    in.usage.filesScanned = 1312;
    in.locale = german;
    // The German short time is 24-hour, giving 14:05, and the file count follows a middle dot.
    EXPECT_EQ(MonitorsTab::lastScan(in).text, "14:05 · 1312 files");
    in.locale = american;
    const std::string text = MonitorsTab::lastScan(in).text;
    // The US form is 12-hour, so 14:05 reads as 2:05 with PM; only the start and the PM part are
    // checked, leaving the spacing before PM open.
    EXPECT_EQ(text.rfind("2:05", 0), 0u) << text;
    EXPECT_NE(text.find("PM · 1312 files"), std::string::npos) << text;

    // The user's zone, not UTC.
    in.locale = german;
    in.zone = QTimeZone("Europe/Berlin");
    // Berlin is one hour ahead of UTC at this instant, so 14:05 UTC shows 15:05.
    EXPECT_EQ(MonitorsTab::lastScan(in).text, "15:05 · 1312 files");

    // Hours and minutes even where the locale's short form carries seconds.
    in.locale = QLocale::c();
    in.zone = QTimeZone::utc();
    // At 19:46:30 the text still shows 19:46: seconds are not printed and do not push the minute
    // up.
    in.usage.scannedAt = utc(19, 46) + std::chrono::seconds(30);
    EXPECT_EQ(MonitorsTab::lastScan(in).text, "19:46 · 1312 files");
}

TEST(ThisWeek, EmptySnapshotShowsZeros) {
    // Even with zero usage all three rows appear, with money shown to two decimals.
    const std::vector<ValueRow> rows = MonitorsTab::thisWeek(inputs());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ValueRow{"This month", "$0.00 estimated · pace $0.00"}));
    EXPECT_EQ(rows[1], (ValueRow{"Claude Code", "0 tokens · $0.00 · 0 calls"}));
    EXPECT_EQ(rows[2], (ValueRow{"ChatGPT Codex", "0 tokens"}));
}

TEST(ThisWeek, FiguresLeaveGeminiOutOfTheSpend) {
    MonitorsInputs in = inputs();
    // Month spend is 30 + 10 = 40 dollars; the 500 for gemini is left out of the total.
    in.usage.claude.month.cost = 30;
    in.usage.codex.month.cost = 10;
    in.usage.gemini.month.cost = 500;
    in.usage.claude.week.tokens.input = 1'200'000;
    in.usage.claude.week.tokens.output = 100'000;
    in.usage.claude.week.cost = 4.5;
    in.usage.claude.week.calls = 87;
    in.usage.codex.week.tokens.input = 45'000;
    in.now = utc(24, 0);
    // Pace extrapolates the month: 40 dollars over 10 days is 4 a day, times 31 days gives 124.
    const std::vector<ValueRow> rows = MonitorsTab::thisWeek(in);
    // 40 dollars in the first ten days of a 31-day month.
    EXPECT_EQ(rows[0].value, "$40 estimated · pace $124");
    // Tokens add input and output, 1,200,000 + 100,000 = 1.3M; the 45,000 codex tokens show as
    // 45k.
    EXPECT_EQ(rows[1].value, "1.3M tokens · $4.50 · 87 calls");
    EXPECT_EQ(rows[2].value, "45k tokens");
}

TEST(ThisWeek, CodexPercentRoundsHalvesUp) {
    struct Case {
        std::optional<double> percent;
        std::string value;
    };
    // Without a percent the suffix is dropped, while 0 still prints "0%". Halves round up: 12.5 to
    // 13 and 99.5 to 100, while 12.49 rounds down to 12.
    const Case cases[] = {
        {std::nullopt, "0 tokens"},
        {12.5, "0 tokens · 13% of limit used"},
        {99.5, "0 tokens · 100% of limit used"},
        {12.49, "0 tokens · 12% of limit used"},
        {0, "0 tokens · 0% of limit used"},
    };
    for (const Case& c : cases) {
        MonitorsInputs in = inputs();
        in.usage.codex.usedPercent = c.percent;
        EXPECT_EQ(MonitorsTab::thisWeek(in)[2].value, c.value);
    }
}

TEST(BudgetField, ParsesInTheUsersLocale) {
    struct Case {
        QLocale locale;
        QString text;
        double stored;
    };
    // Separators follow the locale and surrounding spaces are ignored. More than two decimals
    // round to cents, so 12.345 stores 12.35. Unparsable, negative, infinite, NaN or overflowing
    // text stores 0, as do a dollar sign and a comma decimal in the US locale.
    const Case cases[] = {
        {german, "12,5", 12.5},
        {american, "12.5", 12.5},
        {german, "1.234,5", 1234.5},
        {american, "1,234.5", 1234.5},
        {american, " 50 ", 50},
        {german, "0,99", 0.99},
        {american, "12.345", 12.35},
        {german, "-20", 0},
        {american, "-20", 0},
        {american, "-0.5", 0},
        {american, "", 0},
        {german, "abc", 0},
        {american, "$50", 0},
        {american, "12,5", 0},
        {american, "inf", 0},
        {american, "-inf", 0},
        {american, "nan", 0},
        {american, "1e400", 0},
        {american, "0", 0},
        // A budget holds at most a billion, which more stands for: more printed hundreds of digits
        // across the strip.
        {american, "1,000,000,000", 1e9},
        {american, "999999999.999", 1e9},
        {american, "1000000000.01", 1e9},
        {german, "1000000000,01", 1e9},
        {american, "1e12", 1e9},
        {german, "1e12", 1e9},
        {american, "1e308", 1e9},
    };
    // Finite amounts above a billion, in plain or exponent form up to 1e308, clamp to 1e9 instead
    // of falling to 0; 1e400 overflows and gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(MonitorsTab::parseBudget(c.text, c.locale), c.stored)
            << c.locale.name().toStdString() << " \"" << c.text.toStdString() << '"';
    }
}

TEST(BudgetField, ShowsZeroToTwoFractionDigitsAndThePlaceholderWithoutABudget) {
    struct Case {
        QLocale locale;
        double budget;
        QString text;
    };
    // At most two decimals are kept and trailing zeros dropped, so 25 shows "25" and 9.999 rounds
    // to "10". Zero, negatives, NaN and infinities give an empty string, which leaves the field to
    // its placeholder.
    const Case cases[] = {
        {german, 12.5, "12,5"},
        {american, 12.5, "12.5"},
        {german, 25, "25"},
        {american, 200, "200"},
        {german, 0.05, "0,05"},
        {american, 12.25, "12.25"},
        {german, 1234.5, "1.234,5"},
        {american, 1234.5, "1,234.5"},
        {american, 9.999, "10"},
        {american, 0, ""},
        {german, -20, ""},
        {american, std::numeric_limits<double>::quiet_NaN(), ""},
        {american, std::numeric_limits<double>::infinity(), ""},
        {german, -std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MonitorsTab::formatBudget(c.budget, c.locale), c.text)
            << c.locale.name().toStdString() << ' ' << c.budget;
    }
}

TEST(BudgetField, WhatItShowsReadsBackTheSame) {
    for (const QLocale& locale : {german, american}) {
        // Each listed budget has at most two decimals, so formatting and parsing it in the same
        // locale must return exactly the same value.
        for (double budget : {0.01, 12.5, 25.0, 99.99, 1234.56, 100000.0}) {
            EXPECT_EQ(MonitorsTab::parseBudget(MonitorsTab::formatBudget(budget, locale), locale), budget)
                << locale.name().toStdString() << ' ' << budget;
        }
    }
}

TEST(BudgetField, PresetsTintOnlyAnExactMatch) {
    struct Case {
        double budget;
        std::vector<std::string> tinted;
    };
    // Highlighting needs equality with a preset value: 25.5, 0 and 100.001 match none.
    const Case cases[] = {{50, {"$50"}}, {25.5, {}}, {0, {}}, {200, {"$200"}}, {100.001, {}}};
    for (const Case& c : cases) {
        const BudgetRow row = MonitorsTab::budget(c.budget, american);
        std::vector<std::string> titles;
        std::vector<std::string> tinted;
        for (const PresetButton& button : row.presets) {
            titles.push_back(button.title);
            if (button.highlighted) {
                tinted.push_back(button.title);
            }
            // Tint follows the highlight: blueDeep when highlighted, otherwise primary.
            EXPECT_EQ(button.tint, button.highlighted ? ColorRole::blueDeep : ColorRole::primary);
        }
        EXPECT_EQ(titles, (std::vector<std::string>{"$25", "$50", "$100", "$200"}));
        EXPECT_EQ(tinted, c.tinted) << c.budget;
    }
    // A zero budget gives empty text and the "Off" placeholder, in the German locale too.
    const BudgetRow row = MonitorsTab::budget(0, german);
    EXPECT_EQ(row.text, "");
    EXPECT_EQ(row.placeholder, "Off");
    EXPECT_EQ(row.accessibleName, "Monthly AI budget in US dollars");
    EXPECT_EQ(row.unit, "USD");
    // The last preset, titled "$200", carries the value 200.
    EXPECT_EQ(row.presets[3].value, 200.0);
}

TEST(CalendarAccess, RowOnlyWithMeetingsOnAndAccessDeniedOrRestricted) {
    struct Case {
        bool meetings;
        CalendarAuthorization status;
        bool shown;
    };
    // The row shows only for restricted or denied with meetings on; notDetermined, fullAccess and
    // writeOnly never show it, and with meetings off no status does.
    const Case cases[] = {
        {true, CalendarAuthorization::notDetermined, false}, {true, CalendarAuthorization::restricted, true},
        {true, CalendarAuthorization::denied, true},         {true, CalendarAuthorization::fullAccess, false},
        {true, CalendarAuthorization::writeOnly, false},     {false, CalendarAuthorization::denied, false},
        {false, CalendarAuthorization::restricted, false},
    };
    for (const Case& c : cases) {
        MonitorsInputs in = inputs();
        in.meetingsEnabled = c.meetings;
        in.calendarStatus = c.status;
        const auto rows = rowsOf<CalendarAccessRow>(MonitorsTab::content(in));
        EXPECT_EQ(rows.size(), c.shown ? 1u : 0u) << c.meetings << ' ' << static_cast<int>(c.status);
        if (c.shown) {
            EXPECT_EQ(rows[0].title, "Calendar access");
            EXPECT_EQ(rows[0].button, "Open Calendar Settings");
        }
    }
}

TEST(BatteryFooter, PerBatteryAndSource) {
    MonitorsInputs in = inputs();
    in.batterySource = BatterySource::upower;
    // Without a battery reading, both sources give this same footer.
    const std::string none = "No internal battery was detected on this computer, so the tile stays hidden.";
    // Section 3, the one with the empty header, holds the battery footer.
    EXPECT_EQ(MonitorsTab::content(in)[3].footer->text, none);
    in.batterySource = BatterySource::kernelFolder;
    EXPECT_EQ(MonitorsTab::content(in)[3].footer->text, none);
    // With a battery present the footer says how readings arrive, which depends on the source.
    in.battery = BatteryState{80, false, true, std::nullopt};
    EXPECT_EQ(MonitorsTab::content(in)[3].footer->text,
              "Read from the kernel's power-supply folder once a minute.");
    in.batterySource = BatterySource::upower;
    EXPECT_EQ(MonitorsTab::content(in)[3].footer->text,
              "Updates arrive from UPower power events; there is no polling.");
    // The switch stays usable without a battery.
    in.battery.reset();
    in.showBattery = true;
    // Switch 6 is Battery; it reflects showBattery even with no battery present.
    EXPECT_TRUE(rowsOf<SwitchRow>(MonitorsTab::content(in))[6].on);
}

TEST(MonitorsTab, SectionsSwitchesAndFooters) {
    MonitorsInputs in = inputs();
    in.trackCodex = false;
    in.nowPlayingEnabled = true;
    in.agentsEnabled = false;
    in.budgetUSD = 50;
    const SettingsForm form = MonitorsTab::content(in);
    EXPECT_EQ(test::headers(form), (std::vector<std::string>{"AI usage", "This week", "Meetings and media",
                                                             "", "Agents and budget"}));
    EXPECT_EQ(
        test::switchTitles(form),
        (std::vector<std::string>{"Claude Code", "ChatGPT Codex CLI", "Gemini CLI", "Meetings", "Now Playing",
                                  "Microphone indicator", "Battery", "Agent attention"}));
    const auto switches = rowsOf<SwitchRow>(form);
    // Each switch is bound to its SettingSwitch in the same order as the titles.
    const std::vector<SettingSwitch> bound = {
        SettingSwitch::trackClaude,     SettingSwitch::trackCodex,        SettingSwitch::trackGemini,
        SettingSwitch::meetingsEnabled, SettingSwitch::nowPlayingEnabled, SettingSwitch::micIndicator,
        SettingSwitch::showBattery,     SettingSwitch::agentsEnabled};
    // trackCodex, nowPlayingEnabled and agentsEnabled are set by this test. The rest come from
    // MonitorsInputs defaults: trackClaude, trackGemini, micIndicator and showBattery on,
    // meetingsEnabled off.
    const std::vector<bool> on = {true, false, true, false, true, true, true, false};
    for (std::size_t index = 0; index < switches.size(); ++index) {
        EXPECT_EQ(switches[index].setting, bound[index]);
        EXPECT_EQ(switches[index].on, on[index]) << switches[index].label.title;
    }
    EXPECT_EQ(switches[4].label.detail,
              "Current track and controls for your music player and Spotify while they are running.");
    // The last scan closes the AI usage section; the budget closes the last one.
    EXPECT_TRUE(std::holds_alternative<LastScanRow>(form[0].rows.back()));
    EXPECT_EQ(std::get<BudgetRow>(form[4].rows.back()).text, "50");
    // The This week section holds exactly the three value rows and no footer.
    EXPECT_EQ(form[1].rows.size(), 3u);
    EXPECT_FALSE(form[1].footer);
    EXPECT_NE(form[0].footer->text.find("already keep on this computer, for the last 8 days."),
              std::string::npos);
    EXPECT_EQ(
        form[2].footer->text,
        "Meetings reads your desktop's calendars when turned on. Now Playing talks to music players over "
        "MPRIS. The microphone indicator reads whether the default input is in use and never accesses "
        "audio.");
    EXPECT_TRUE(form[4].footer->text.ends_with(" Set it to 0 to turn it off.")) << form[4].footer->text;
    // No footer in any section may mention "Mac".
    for (const SettingsSection& section : form) {
        if (section.footer) {
            EXPECT_EQ(section.footer->text.find("Mac"), std::string::npos) << section.footer->text;
        }
    }
}

} // namespace
} // namespace orlavo
