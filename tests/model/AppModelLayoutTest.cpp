/*
 * Checks the panel geometry and derived display values of `AppModel` against fixed point sizes,
 * using the fakes in `ModelHarness` to supply defaults, usage snapshots, agent lists and monitor
 * reports. Most tests build a model with `settled`, so the first scans have published before any
 * size is read. Expanded heights are checked as sums of per-row constants, so each addend in an
 * expectation names one shown row or card. Other tests cover quota listing and alert choice, tint
 * thresholds, countdown formatting, sample data and heights or widths reported back by the view.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "model/AppModelFakes.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// Builds a quota window `minutes` long whose reset lies `resetsIn` seconds after the reference
// time; `used` is the percent, where `std::nullopt` means no percent is known.
QuotaWindow window(std::optional<double> used, double resetsIn, std::int64_t minutes = 300) {
    return QuotaWindow{minutes, used, at(resetsIn), false};
}

// A model whose first scans have published, with the given snapshot as the scans' answer.
AppModel& settled(ModelHarness& harness, UsageSnapshot snapshot = {}) {
    // The fallback is what every usage scan returns, so it must be set before `make` starts the
    // first scan.
    harness.usage->fallback = std::move(snapshot);
    AppModel& model = harness.make();
    // Waits for the first scans to publish, so later size checks do not race a late snapshot.
    harness.settle();
    return model;
}

} // namespace

TEST(AppModelLayout, CollapsedSizes) {
    ModelHarness harness;
    AppModel& model = settled(harness);
    // The island is 320 wide and 37 high while no notch width is set.
    EXPECT_EQ(model.panelSize(), (Size{320, 37}));
    model.setNotchWidth(200);
    // A 200 point notch widens the island to 464.
    EXPECT_EQ(model.panelSize(), (Size{464, 37}));
    model.setTopBand(32);
    // The top band sets the island's height directly.
    EXPECT_EQ(model.panelSize(), (Size{464, 32}));
    model.setIsland(false);
    // Without the island the collapsed panel is the 268 by 40 pill.
    EXPECT_EQ(model.panelSize(), (Size{268, 40}));
}

TEST(AppModelLayout, ExpandedBeforeOnboarding) {
    ModelHarness harness;
    AppModel& model = settled(harness);
    model.setExpanded(true);
    // Before onboarding the expanded panel is 404 high, plus the 37 point island band when the
    // island is on.
    EXPECT_EQ(model.panelSize(), (Size{460, 404 + 37}));
    model.setIsland(false);
    EXPECT_EQ(model.panelSize(), (Size{460, 404}));
}

TEST(AppModelLayout, ExpandedHeightAddsEachShownRow) {
    ModelHarness harness;
    // Onboarded, with the island and the Codex and Gemini rows off, so only the Claude tile and
    // the fixed rows remain.
    harness.defaults->values["onboarded"] = true;
    harness.defaults->values["island"] = false;
    harness.defaults->values["trackCodex"] = false;
    harness.defaults->values["trackGemini"] = false;
    AppModel& model = settled(harness);
    model.setExpanded(true);
    // Only Claude Code, no limits, no alert, nothing else shown.
    EXPECT_EQ(model.panelSize(), (Size{460, 98 + (96 + 14) + 86 + 106}));
    EXPECT_EQ(model.panelSize().height, 400);

    // Each step changes one setting or feed, and `added` is the height that change must add on top
    // of all earlier steps.
    struct Step {
        const char* name;
        std::function<void()> change;
        double added;
    };
    UsageSnapshot limits;
    // 50% is under the warning level and 81% is over it, so the limits strip gets two 24 point
    // rows, 57 more, and a 50 point alert: 2 * 24 + 57 + 50 = 155.
    limits.claude.windows = {window(50, 3600), window(81, 7200, 10'080)};
    Meeting meeting;
    meeting.title = "Standup";
    const Step steps[] = {
        {"island band", [&] { model.setIsland(true); }, 37},
        {"focus card", [&] { model.setFocusEnabled(true); }, 164},
        {"meeting tile", [&] { model.setMeetingsEnabled(true); }, 98},
        {"limits strip and alert",
         [&] {
             harness.usage->fallback = limits;
             model.rescan();
             harness.settle();
         },
         2 * 24 + 57 + 50},
        {"agents tile, capped at three rows",
         [&] {
             harness.agents->fallback = AppModel::sampleAgents(referenceTime());
             // Copies of the first two sample agents with new ids make four distinct sessions, one
             // more than the tile shows.
             harness.agents->fallback.push_back(harness.agents->fallback[0]);
             harness.agents->fallback.push_back(harness.agents->fallback[1]);
             harness.agents->fallback[2].id = "3";
             harness.agents->fallback[3].id = "4";
             model.rescanAgents();
             // The agent list publishes through the event loop, so the step waits until all four
             // sessions arrive.
             runEventsUntil([&] { return model.agents().size() == 4; });
         },
         3 * 24 + 57},
        {"now playing strip",
         [&] {
             model.setNowPlayingEnabled(true);
             harness.monitors->nowPlaying(NowPlaying{"Music", "m", "Song", "Artist", true});
             runEventsUntil([&] { return model.nowPlaying().has_value(); });
         },
         70},
    };
    // Each step's delta is measured from the height left by the previous step, so the order of
    // `steps` matters.
    double height = model.panelSize().height;
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(model.panelSize().height - height, step.added) << step.name;
        height = model.panelSize().height;
    }
}

TEST(AppModelLayout, MoveNoticeAndTheGeminiRow) {
    ModelHarness harness;
    harness.defaults->values["onboarded"] = true;
    harness.defaults->values["island"] = false;
    UsageSnapshot gemini;
    gemini.gemini.available = true;
    harness.usage->fallback = gemini;
    // `temporaryLocation` makes the model report that it needs moving, which shows the 50 point
    // notice.
    AppModel& model = harness.make(false, /*temporaryLocation=*/true);
    harness.settle();
    model.setExpanded(true);
    EXPECT_TRUE(model.needsMove());
    // Gemini logs are available, so the usage tile grows from 96 to 118 for the Gemini row.
    EXPECT_EQ(model.tileHeight(), 118);
    // 98 + (118 + 14) + 86 + 50 + 106 = 472.
    EXPECT_EQ(model.panelSize().height, 98 + (118 + 14) + 86 + 50 + 106);
    model.setTrackClaude(false);
    model.setTrackCodex(false);
    harness.settle();
    // Gemini alone still shows the tile while its logs exist.
    EXPECT_TRUE(model.usageEnabled());
    EXPECT_EQ(model.tileHeight(), 96);
    model.setTrackGemini(false);
    EXPECT_FALSE(model.usageEnabled());
    // With no tool tracked, the usage tile and its 14 point gap are gone: 98 + 50 + 106 = 254.
    EXPECT_EQ(model.panelSize().height, 98 + 50 + 106);
}

TEST(AppModelLayout, QuotasListClaudeThenCodexStillRunning) {
    ModelHarness harness;
    UsageSnapshot snapshot;
    // A reset at 0 seconds is exactly now, and a reset at −5 is already past; both are dropped.
    snapshot.claude.windows = {window(20, 0), window(30, 60)};
    snapshot.codex.windows = {window(40, 120), window(50, -5)};
    snapshot.gemini.windows = {window(90, 600)};
    AppModel& model = settled(harness, snapshot);
    // Reset exactly now: dropped; the reset must be later.
    EXPECT_EQ(model.quotas(), (std::vector<Quota>{{true, window(30, 60)}, {false, window(40, 120)}}));
    model.setTrackClaude(false);
    harness.settle();
    // Untracking Claude removes its windows from the list after the next scan publishes.
    EXPECT_EQ(model.quotas(), (std::vector<Quota>{{false, window(40, 120)}}));
}

TEST(AppModelLayout, LimitAlertPicksTheMostUrgentAndClaudeFirst) {
    struct Case {
        const char* name;
        std::vector<QuotaWindow> claude;
        std::vector<QuotaWindow> codex;
        std::optional<Quota> expected;
    };
    // Alert levels follow from these cases: 79% is not a warning, 82% and 85% are, and 96% is
    // critical; within one level the window with the later reset wins, and Claude wins a full tie.
    const Case cases[] = {
        {"nothing at warning", {window(79, 60)}, {window(10, 60)}, std::nullopt},
        {"same level: the later reset", {window(85, 60)}, {window(82, 120)}, Quota{false, window(82, 120)}},
        {"critical beats warning", {window(96, 60)}, {window(85, 9000)}, Quota{true, window(96, 60)}},
        {"equal windows: Claude first", {window(90, 60)}, {window(90, 60)}, Quota{true, window(90, 60)}},
        {"no percent never alerts", {window(std::nullopt, 60)}, {}, std::nullopt},
        {"a reset window never alerts", {window(99, 0)}, {}, std::nullopt},
    };
    // Each case gets a fresh harness, so no snapshot or alert from an earlier case carries over.
    for (const Case& c : cases) {
        ModelHarness harness;
        UsageSnapshot snapshot;
        snapshot.claude.windows = c.claude;
        snapshot.codex.windows = c.codex;
        AppModel& model = settled(harness, snapshot);
        EXPECT_EQ(model.limitAlert(), c.expected) << c.name;
    }
}

TEST(AppModelLayout, QuotaTint) {
    // 95% is the first red value; anything lower is orange.
    EXPECT_EQ(Quota({true, window(95, 1)}).tint(), Tint::red);
    EXPECT_EQ(Quota({true, window(94.9, 1)}).tint(), Tint::orange);
    // A window without a percent tints orange.
    EXPECT_EQ(Quota({false, window(std::nullopt, 1)}).tint(), Tint::orange);
}

TEST(AppModelLayout, Countdown) {
    struct Case {
        const char* name;
        FocusClock clock;
        const char* expected;
    };
    // A running clock started at the reference time; the harness clock also reads the reference
    // time, so no time has elapsed.
    const auto running = [](double seconds) {
        FocusClock clock;
        clock.start(seconds, referenceTime());
        return clock;
    };
    // A paused clock is built by setting its fields directly, including values `start` could not
    // produce.
    const auto paused = [](double seconds) {
        FocusClock clock;
        clock.phase = FocusClock::Phase::paused;
        clock.pausedSeconds = seconds;
        return clock;
    };
    // An idle clock with leftover paused seconds still shows them.
    FocusClock idle;
    idle.pausedSeconds = 42;
    const Case cases[] = {
        {"fresh", FocusClock{}, "00:00"},
        {"idle shows its paused seconds", idle, "00:42"},
        {"25 minutes", running(1500), "25:00"},
        {"59.2 seconds round up", running(59.2), "01:00"},
        {"minutes are not capped", paused(6000), "100:00"},
        {"a stored negative value", paused(-30), "00:00"},
    };
    // One model is reused; `setClock` replaces the whole clock for each case.
    ModelHarness harness;
    AppModel& model = harness.make();
    for (const Case& c : cases) {
        model.setClock(c.clock);
        EXPECT_EQ(model.countdown(), c.expected) << c.name;
    }
}

TEST(AppModelLayout, DerivedFlags) {
    ModelHarness harness;
    harness.agents->fallback = {AppModel::sampleAgents(referenceTime())};
    // Setting the second sample agent to a question makes both sample agents count toward
    // `attention`.
    harness.agents->fallback[1].state = AgentState::question;
    AppModel& model = settled(harness);
    ASSERT_TRUE(runEventsUntil([&] { return model.agents().size() == 2; }));
    EXPECT_EQ(model.attention(), 2);
    EXPECT_TRUE(model.showAgents());
    // No focus clock has run yet, so the focus card stays hidden until a paused clock with seconds
    // is set.
    EXPECT_FALSE(model.showFocus());
    FocusClock paused;
    paused.phase = FocusClock::Phase::paused;
    paused.pausedSeconds = 10;
    model.setClock(paused);
    EXPECT_TRUE(model.showFocus());
    EXPECT_FALSE(model.careOn());
    // With nothing set, OLED care is off and the theme is midnight.
    EXPECT_EQ(model.theme(), PanelTheme::midnight);
}

TEST(AppModelLayout, SampleData) {
    const TimePoint now = referenceTime();
    const UsageSnapshot sample = AppModel::sampleUsage(now);
    // The sample is stamped with the time passed in, so `at` offsets are relative to `now`.
    EXPECT_EQ(sample.scannedAt, now);
    EXPECT_EQ(sample.filesScanned, 12);
    EXPECT_EQ(sample.claude.today, (DailyUsage{{5'800'000, 0, 0, 0}, 11.2, 40}));
    EXPECT_EQ(sample.claude.week, (DailyUsage{{31'000'000, 0, 0, 0}, 58.0, 40}));
    EXPECT_EQ(sample.claude.month, (DailyUsage{{34'000'000, 0, 0, 0}, 64.0, 40}));
    EXPECT_EQ(sample.claude.hourCost, 3.4);
    EXPECT_EQ(sample.claude.usedPercent, std::nullopt);
    EXPECT_EQ(sample.claude.windows,
              (std::vector<QuotaWindow>{{300, 13.0, at(8'940), false}, {10'080, 46.0, at(198'000), false}}));
    EXPECT_EQ(sample.codex.today, (DailyUsage{{1'200'000, 0, 0, 0}, 0, 40}));
    EXPECT_EQ(sample.codex.month, (DailyUsage{{9'400'000, 0, 0, 0}, 0, 40}));
    EXPECT_EQ(sample.codex.usedPercent, 86.0);
    EXPECT_EQ(sample.codex.windowMinutes, std::nullopt);
    EXPECT_EQ(sample.codex.resetsAt, std::nullopt);
    EXPECT_EQ(sample.codex.windows,
              (std::vector<QuotaWindow>{{300, 41.0, at(2'880), false}, {10'080, 86.0, at(284'400), false}}));
    EXPECT_EQ(sample.gemini.week, (DailyUsage{{410'000, 0, 0, 0}, 0, 40}));
    EXPECT_TRUE(sample.gemini.windows.empty());
    for (const ProviderUsage* tool : {&sample.claude, &sample.codex, &sample.gemini}) {
        EXPECT_TRUE(tool->available);
        EXPECT_EQ(tool->hourTokens, 0);
    }

    const std::vector<AgentSession> agents = AppModel::sampleAgents(now);
    ASSERT_EQ(agents.size(), 2U);
    EXPECT_EQ(agents[0], (AgentSession{"demo-1", AgentTool::claude, "Checkout redesign", "shop-app",
                                       AgentState::needsYou, at(-120), "Tests pass. Ready for review."}));
    EXPECT_EQ(agents[1], (AgentSession{"demo-2", AgentTool::codex, "API pagination", "backend",
                                       AgentState::working, at(-20), std::nullopt}));

    // In the panel the demo's Codex week window is the alert.
    ModelHarness harness;
    // In demo mode the model publishes the sample data directly, so no `settle` is needed.
    AppModel& model = harness.make(/*demo=*/true);
    // Claude's sample windows are 13% and 46%, under the warning level, so the Codex week window
    // at 86% is the alert.
    EXPECT_EQ(model.limitAlert(), (Quota{false, {10'080, 86.0, at(284'400), false}}));
}

TEST(AppModelLayout, CardsCountTheirLaidOutHeightWhenTaller) {
    ModelHarness harness;
    harness.defaults->values["island"] = false;
    AppModel& model = settled(harness);
    int repositions = 0;
    QObject::connect(&model, &AppModel::reposition, [&] { ++repositions; });
    model.setExpanded(true);
    // Expanding repositions too; the count is cleared so that only measured-height changes are
    // counted.
    repositions = 0;

    // Before onboarding the card has 280 of the 404 points; a shorter card changes nothing.
    model.setMeasuredCardHeight(AppModel::Card::onboarding, 250);
    EXPECT_EQ(model.panelSize().height, 404);
    model.setMeasuredCardHeight(AppModel::Card::onboarding, 367);
    EXPECT_EQ(model.panelSize().height, 404 + 87);
    // Both reports repositioned, including the 250 one that did not change the size.
    EXPECT_EQ(repositions, 2);
    // The same height again is no change.
    model.setMeasuredCardHeight(AppModel::Card::onboarding, 367);
    EXPECT_EQ(repositions, 2);
    // A height that is not a number is ignored.
    model.setMeasuredCardHeight(AppModel::Card::onboarding, std::nan(""));
    EXPECT_EQ(model.panelSize().height, 404 + 87);

    model.setOnboarded(true);
    model.setFocusEnabled(true);
    const double withFocus = model.panelSize().height;
    // The focus card is allotted 150 points: 140 changes nothing, and 154 adds 4.
    model.setMeasuredCardHeight(AppModel::Card::focus, 140);
    EXPECT_EQ(model.panelSize().height, withFocus);
    model.setMeasuredCardHeight(AppModel::Card::focus, 154);
    EXPECT_EQ(model.panelSize().height, withFocus + 4);
    // Only while the card is shown.
    model.setFocusEnabled(false);
    // Hiding the card removes its 164 points and the 4 extra points it measured.
    EXPECT_EQ(model.panelSize().height, withFocus - 164);
}

TEST(AppModelLayout, ReportedHeaderHeightAndPillWidthCount) {
    ModelHarness harness;
    harness.defaults->values["island"] = false;
    AppModel& model = settled(harness);
    int repositions = 0;
    QObject::connect(&model, &AppModel::reposition, [&] { ++repositions; });

    // The pill: as wide as its content, never narrower than 268.
    struct Width {
        double reported;
        double width;
    };
    for (const Width c :
         {Width{200, 268}, Width{268, 268}, Width{401.5, 401.5}, Width{std::nan(""), 401.5}}) {
        model.setMeasuredPillWidth(c.reported);
        EXPECT_EQ(model.panelSize(), (Size{c.width, 40})) << c.reported;
    }
    // 200, 268 and 401.5 each changed the reported value and repositioned once; the NaN report did
    // not.
    EXPECT_EQ(repositions, 3);
    // Only the pill: the island and the expanded panel keep their widths.
    model.setIsland(true);
    // The measured pill width does not widen the island.
    EXPECT_EQ(model.panelSize().width, 320);
    model.setIsland(false);

    // The header counts 60 until the view reports its laid-out height; then what it reports.
    struct Height {
        const char* name;
        bool onboarded;
        bool island;
        double header;
        double height;
    };
    const Height heights[] = {
        {"first run, not reported", false, false, 0, 404},
        {"first run", false, false, 68, 412},
        {"first run, island", false, true, 68, 412 + 37},
        {"onboarded, not reported", true, false, 0, 400},
        {"onboarded", true, false, 68, 408},
        {"onboarded, island", true, true, 68, 408 + 37},
    };
    for (const Height& c : heights) {
        // A fresh harness per case, so no measured header height carries over between cases.
        ModelHarness fresh;
        fresh.defaults->values["onboarded"] = c.onboarded;
        fresh.defaults->values["island"] = c.island;
        // Codex tracking is off, so the onboarded expanded panel comes to the same 400 as in the
        // earlier row test.
        fresh.defaults->values["trackCodex"] = false;
        AppModel& expanded = settled(fresh);
        expanded.setExpanded(true);
        expanded.setMeasuredHeaderHeight(c.header);
        EXPECT_EQ(expanded.panelSize(), (Size{460, c.height})) << c.name;
        // Collapsed, the header isn't there.
        expanded.setExpanded(false);
        EXPECT_EQ(expanded.panelSize().height, c.island ? 37 : 40) << c.name;
    }
}
