/*
 * Builds CompactIslandContent from hand-made CompactInputs and checks the island's choice of
 * status, its text, symbol and styling, and how meeting times use the model and system clocks. It
 * also checks the limit percent and its spoken sentence, the width and gap around a notch, the
 * focus, battery and mic indicators, and that equality covers every field. Most cases start from
 * base() or everything() and change a few inputs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "panel/compact/CompactIslandContent.h"

using namespace orlavo;
using namespace std::chrono_literals;
using Status = CompactIslandContent::Status;

namespace {

// 2024-05-14 10:00:00 UTC.
const TimePoint kNow = TimePoint(1'715'680'800s);

// Only start and end vary; the other three fields are left empty.
Meeting meeting(TimePoint start, TimePoint end) {
    return Meeting{"Design review", start, end, std::nullopt, std::nullopt, std::nullopt};
}

// A 10080-minute window (7 × 24 × 60) resetting 100 minutes after kNow, which reads as 1h 40m;
// claude picks which tool badge and name appear.
Quota weekly(std::optional<double> used, bool claude = true) {
    return Quota{claude, QuotaWindow{10080, used, kNow + 100min, false}};
}

// now and systemNow start equal; tests that need them apart change systemNow alone.
CompactInputs base() {
    CompactInputs inputs;
    inputs.title = "Orlavo";
    inputs.now = kNow;
    inputs.systemNow = kNow;
    inputs.countdown = "25:00";
    return inputs;
}

// Music playing, a meeting in 5 minutes, two agents waiting and a limit alert all at once.
CompactInputs everything() {
    CompactInputs inputs = base();
    inputs.nowPlayingEnabled = true;
    inputs.nowPlaying =
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Clair de lune", "Debussy", true};
    inputs.meetingsEnabled = true;
    inputs.nextMeeting = meeting(kNow + 5min, kNow + 35min);
    inputs.attention = 2;
    inputs.limitAlert = weekly(88);
    return inputs;
}

} // namespace

TEST(CompactIslandContent, StatusPriorityFallsThroughRowByRow) {
    const struct {
        const char* name;
        void (*change)(CompactInputs&);
        Status status;
        const char* text;
    } cases[] = {
        {"track over everything", [](CompactInputs&) {}, Status::track, "\u2068Clair de lune\u2069"},
        {"paused track gives the meeting", [](CompactInputs& in) { in.nowPlaying->playing = false; },
         Status::meeting, "in 5m"},
        {"now playing off gives the meeting", [](CompactInputs& in) { in.nowPlayingEnabled = false; },
         Status::meeting, "in 5m"},
        {"meetings off give the agents",
         [](CompactInputs& in) {
             in.nowPlaying.reset();
             in.meetingsEnabled = false;
         },
         Status::agents, "2 agents need you"},
        {"far meeting gives the agents",
         [](CompactInputs& in) {
             in.nowPlaying.reset();
             // A meeting 40 minutes off is outside the 15-minute window, so the agents win.
             in.nextMeeting = meeting(kNow + 40min, kNow + 70min);
         },
         Status::agents, "2 agents need you"},
        {"no agents give the limit",
         [](CompactInputs& in) {
             in.nowPlaying.reset();
             in.nextMeeting.reset();
             in.attention = 0;
         },
         Status::limit, "12%"},
        {"limit without a percent gives the title",
         [](CompactInputs& in) {
             in.nowPlaying.reset();
             in.nextMeeting.reset();
             in.attention = 0;
             // A limit with no used value has no percent, so the island falls back to the title.
             in.limitAlert = weekly(std::nullopt);
         },
         Status::title, "Orlavo"},
    };
    for (const auto& c : cases) {
        CompactInputs inputs = everything();
        // Each case starts from everything() and removes sources, so the expected status is the
        // highest one left: track, then a meeting within 15 minutes, then agents, then a limit
        // with a percent, then the title.
        c.change(inputs);
        const CompactIslandContent island = CompactIslandContent::build(inputs);
        EXPECT_EQ(island.status, c.status) << c.name;
        EXPECT_EQ(island.text, c.text) << c.name;
    }
}

TEST(CompactIslandContent, TrackTitleIsIsolatedAndCapped) {
    const struct {
        const char* label;
        std::string title;
        std::string text;
    } cases[] = {
        {"an override stays inside the title", "\u202Eeltit", "\u2068eltit\u2069"},
        {"a megabyte title", std::string(1 << 20, 't'), "\u2068" + std::string(119, 't') + "\u2026\u2069"},
    };
    // Titles are wrapped in Unicode first-strong and pop-directional isolate marks, so a
    // right-to-left override stays inside the title; a longer title keeps 119 characters and an
    // ellipsis.
    for (const auto& c : cases) {
        CompactInputs inputs = everything();
        inputs.nowPlaying->title = c.title;
        EXPECT_EQ(CompactIslandContent::build(inputs).text, c.text) << c.label;
    }
}

TEST(CompactIslandContent, MeetingMinutesByTheModelClockAndNowByTheSystemClock) {
    const struct {
        const char* name;
        TimePoint start;
        TimePoint end;
        TimePoint systemNow;
        std::optional<std::string> text;
    } cases[] = {
        {"fifteen minutes is shown", kNow + 15min, kNow + 45min, kNow, "in 15m"},
        {"fifteen minutes and a second is not", kNow + 15min + 1s, kNow + 45min, kNow, std::nullopt},
        {"a part minute rounds up", kNow + 6min + 1s, kNow + 30min, kNow, "in 7m"},
        {"ten minutes by both clocks", kNow + 10min, kNow + 40min, kNow, "in 10m"},
        {"started three minutes ago", kNow - 3min, kNow + 27min, kNow, "Now"},
        {"in progress by the system clock only", kNow + 2min, kNow + 30min, kNow + 3min, "Now"},
        {"begun by the model clock, not yet by the system's", kNow - 1min, kNow + 30min, kNow - 2min,
         "in 0m"},
        {"ended by the system clock", kNow - 20min, kNow - 1min, kNow, "in 0m"},
        {"starting right now", kNow, kNow + 30min, kNow, "Now"},
    };
    // Minutes count from the model clock and round up (6 minutes 1 second gives 7), and a start up
    // to 15 minutes ahead is shown. Now appears only while the system clock is at or after the
    // start and before the end; otherwise a meeting already begun by the model clock reads in 0m.
    for (const auto& c : cases) {
        CompactInputs inputs = base();
        inputs.meetingsEnabled = true;
        inputs.nextMeeting = meeting(c.start, c.end);
        // Only systemNow is varied; now stays at kNow.
        inputs.systemNow = c.systemNow;
        const CompactIslandContent island = CompactIslandContent::build(inputs);
        if (c.text) {
            EXPECT_EQ(island.status, Status::meeting) << c.name;
            EXPECT_EQ(island.text, *c.text) << c.name;
            EXPECT_EQ(island.symbol, "video.fill") << c.name;
            EXPECT_TRUE(island.monospacedDigits) << c.name;
        } else {
            EXPECT_EQ(island.status, Status::title) << c.name;
        }
    }
}

TEST(CompactIslandContent, PercentLeftIsLimitedThenRounded) {
    const struct {
        double used;
        std::int64_t left;
    } cases[] = {
        {97.5, 3}, {101, 0}, {-4, 100}, {100, 0}, {0, 100}, {88, 12}, {12.5, 88}, {std::nan(""), 100},
    };
    // The left percent is limited to 0 through 100, then rounded: 97.5 used leaves 2.5, shown as
    // 3; 101 used leaves 0, not -1; NaN gives 100.
    for (const auto& c : cases) {
        EXPECT_EQ(CompactText::percentLeft(c.used), c.left) << c.used;
    }
}

TEST(CompactIslandContent, LimitStatusTintsThePercentAndSpeaksTheWholeSentence) {
    CompactInputs inputs = base();
    inputs.limitAlert = weekly(97.5);
    CompactIslandContent island = CompactIslandContent::build(inputs);
    EXPECT_EQ(island.status, Status::limit);
    EXPECT_EQ(island.text, "3%");
    EXPECT_EQ(island.percentColor, ColorRole::red);
    // rest carries the reset after the percent, which is drawn in its own tint.
    EXPECT_EQ(island.rest, " · 1h 40m");
    EXPECT_EQ(island.badge, toolBadge(true));
    EXPECT_FALSE(island.elideTail);
    EXPECT_EQ(island.statusAccessibleName, "Claude Code weekly limit 3 percent left, resets in 1h 40m");

    // 88 used leaves 12, tinted orange rather than red; the window's minutes give its name: 10080
    // weekly, 300 5-hour, 1440 1d.
    inputs.limitAlert = Quota{false, QuotaWindow{300, 88, kNow + 100min, false}};
    island = CompactIslandContent::build(inputs);
    EXPECT_EQ(island.text, "12%");
    EXPECT_EQ(island.percentColor, ColorRole::orange);
    EXPECT_EQ(island.badge, toolBadge(false));
    EXPECT_EQ(island.statusAccessibleName, "ChatGPT Codex 5-hour limit 12 percent left, resets in 1h 40m");

    inputs.limitAlert = Quota{false, QuotaWindow{1440, 88, kNow + 100min, false}};
    EXPECT_EQ(CompactIslandContent::build(inputs).statusAccessibleName,
              "ChatGPT Codex 1d limit 12 percent left, resets in 1h 40m");
}

TEST(CompactIslandContent, OnlyTheTrackIsCutAndOnlyTheLimitSpeaksForItself) {
    CompactInputs inputs = everything();
    // The track is the only status elided at its tail and animating its waveform, drawn at 11.5
    // points medium, with no separate spoken sentence.
    CompactIslandContent island = CompactIslandContent::build(inputs);
    EXPECT_TRUE(island.elideTail);
    EXPECT_EQ(island.symbol, "waveform");
    EXPECT_TRUE(island.symbolEffect);
    EXPECT_EQ(island.textSize, 11.5);
    EXPECT_EQ(island.textWeight, QFont::Medium);
    EXPECT_TRUE(island.statusAccessibleName.empty());

    // reduceMotion in the inputs alone removes the effect.
    inputs.reduceMotion = true;
    EXPECT_FALSE(CompactIslandContent::build(inputs).symbolEffect);

    inputs = base();
    inputs.attention = 1;
    // One agent gets the singular sentence and an attention dot, and is not elided.
    island = CompactIslandContent::build(inputs);
    EXPECT_EQ(island.text, "Agent needs you");
    ASSERT_TRUE(island.attentionDot);
    EXPECT_FALSE(island.elideTail);
    EXPECT_TRUE(island.statusAccessibleName.empty());

    // The title status is drawn larger and heavier: 12 points demi-bold.
    island = CompactIslandContent::build(base());
    EXPECT_EQ(island.text, "Orlavo");
    EXPECT_EQ(island.textSize, 12);
    EXPECT_EQ(island.textWeight, QFont::DemiBold);
}

TEST(CompactIslandContent, SpokenAsTheIslandOfItsTitle) {
    CompactInputs inputs = base();
    inputs.title = "Orlavo Dev";
    EXPECT_EQ(CompactIslandContent::build(inputs).accessibleName, "Orlavo Dev island");
}

TEST(CompactIslandContent, GapBetweenTheHalves) {
    CompactInputs inputs = base();
    // topBand sets the island's height.
    inputs.topBand = 32;
    CompactIslandContent island = CompactIslandContent::build(inputs);
    // No notch on Linux: 320 wide, the halves leave 56, never less than 20.
    EXPECT_EQ(island.width, 320);
    EXPECT_EQ(island.minimumGap, 20);
    EXPECT_EQ(island.gap, 56);
    EXPECT_EQ(island.height, 32);

    // With a 185 notch the gap becomes the notch, and the width grows by 185 − 56: 320 − 56 + 185
    // = 449.
    inputs.notchWidth = 185;
    island = CompactIslandContent::build(inputs);
    EXPECT_EQ(island.width, 449);
    EXPECT_EQ(island.minimumGap, 185);
    EXPECT_EQ(island.gap, 185);
}

TEST(CompactIslandContent, FocusIsActiveWhileRunningOrPaused) {
    for (const auto& [phase, active] :
         {std::pair{FocusClock::Phase::idle, false}, std::pair{FocusClock::Phase::running, true},
          std::pair{FocusClock::Phase::paused, true}, std::pair{FocusClock::Phase::completed, false}}) {
        // Only running and paused count as active.
        FocusClock clock;
        clock.phase = phase;
        EXPECT_EQ(focusActive(clock), active) << clock.phase.rawValue();
    }
}

TEST(CompactIslandContent, IndicatorsAndTheBatteryPercentWhileFocusRuns) {
    const struct {
        FocusClock::Phase phase;
        bool focus;
        ColorRole dot;
        const char* label;
        bool batteryPercent;
    } cases[] = {
        {FocusClock::Phase::idle, false, ColorRole::blue, "", true},
        {FocusClock::Phase::running, true, ColorRole::blue, "Focus running, 09:59 remaining", false},
        {FocusClock::Phase::paused, true, ColorRole::amber, "Paused, 09:59 remaining", false},
        {FocusClock::Phase::completed, false, ColorRole::blue, "", true},
    };
    // While focus is active the battery hides its percent; the dot is amber when paused and blue
    // otherwise.
    for (const auto& c : cases) {
        CompactInputs inputs = base();
        inputs.battery = BatteryState{84, false, false, std::nullopt};
        inputs.focus = c.phase;
        inputs.countdown = "09:59";
        const CompactIslandContent island = CompactIslandContent::build(inputs);
        ASSERT_EQ(island.focus.has_value(), c.focus) << c.phase.rawValue();
        if (c.focus) {
            EXPECT_EQ(island.focus->dot, c.dot);
            EXPECT_EQ(island.focus->countdown, "09:59");
            EXPECT_EQ(island.focus->accessibleName, c.label);
        }
        ASSERT_TRUE(island.battery);
        EXPECT_EQ(island.battery->percentText.has_value(), c.batteryPercent) << c.phase.rawValue();
    }

    CompactInputs inputs = base();
    inputs.battery = BatteryState{84, false, false, std::nullopt};
    // showBattery false removes the battery; micIndicator, left at its default, lets the live mic
    // show its dot, and set false it hides it.
    inputs.showBattery = false;
    inputs.micLive = true;
    CompactIslandContent island = CompactIslandContent::build(inputs);
    EXPECT_FALSE(island.battery);
    EXPECT_TRUE(island.micDot);
    inputs.micIndicator = false;
    EXPECT_FALSE(CompactIslandContent::build(inputs).micDot);
}

// The island redraws on any difference of its content, also of the look alone.
TEST(CompactIslandContent, DiffersInEveryPart) {
    const CompactIslandContent built = CompactIslandContent::build(everything());
    // Two builds from the same inputs compare equal, so each inequality below comes from the one
    // changed field.
    EXPECT_EQ(built, CompactIslandContent::build(everything()));
    const struct {
        const char* name;
        std::function<void(CompactIslandContent&)> change;
    } cases[] = {
        {"symbol effect", [](CompactIslandContent& c) { c.symbolEffect = !c.symbolEffect; }},
        {"text size", [](CompactIslandContent& c) { c.textSize += 0.5; }},
        {"text weight", [](CompactIslandContent& c) { c.textWeight = QFont::Black; }},
        {"digits", [](CompactIslandContent& c) { c.monospacedDigits = !c.monospacedDigits; }},
        {"cut", [](CompactIslandContent& c) { c.elideTail = !c.elideTail; }},
        {"gap", [](CompactIslandContent& c) { c.gap += 1; }},
        {"attention ring",
         [](CompactIslandContent& c) {
             // A change to a nested opacity alone still makes the content differ.
             c.attentionDot = AttentionDotContent{};
             c.attentionDot->ring.opacity = 0.2;
         }},
        {"battery outline",
         [](CompactIslandContent& c) {
             c.battery = BatteryGlyphContent{};
             c.battery->outline.opacity = 0.2;
         }},
    };
    for (const auto& test : cases) {
        CompactIslandContent changed = built;
        test.change(changed);
        EXPECT_NE(changed, built) << test.name;
    }
}
