/*
 * Checks how CompactPillContent::build turns one CompactInputs into the groups the compact pill
 * shows: agents, limit, battery and focus. It also checks how CompactPillContent::fit shares a
 * row's width among those groups. Each test starts from base(), changes only the inputs it is
 * about, builds, and reads the optional groups, their text and their spoken names. One test builds
 * CompactIslandContent from the same inputs to compare the two battery groups.
 */
#include <gtest/gtest.h>

#include "panel/compact/CompactPillContent.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// 2024-05-14 10:00:00 UTC.
const TimePoint kNow = TimePoint(1'715'680'800s);

// Sets the title, the clock and the countdown that every case relies on, and pins both now and
// systemNow to kNow, so the reset times below come out at exactly 100 minutes.
CompactInputs base() {
    CompactInputs inputs;
    inputs.title = "Orlavo";
    inputs.now = kNow;
    inputs.systemNow = kNow;
    inputs.countdown = "25:00";
    return inputs;
}

} // namespace

// Zero attention gives neither the agents group nor the dot. One gives a sentence without a
// number. Three puts the count into both the badge and the spoken sentence.
TEST(CompactPillContent, AgentCountSpeaksTheIslandsSentence) {
    const struct {
        int attention;
        std::optional<std::string> count;
        const char* label;
    } cases[] = {
        {0, std::nullopt, ""},
        {1, "1", "Agent needs you"},
        {3, "3", "3 agents need you"},
    };
    for (const auto& c : cases) {
        CompactInputs inputs = base();
        inputs.attention = c.attention;
        const CompactPillContent pill = CompactPillContent::build(inputs);
        // ASSERT stops this case before agents is dereferenced when the group is unexpectedly
        // missing.
        ASSERT_EQ(pill.agents.has_value(), c.count.has_value()) << c.attention;
        EXPECT_EQ(pill.attentionDot.has_value(), c.count.has_value()) << c.attention;
        if (c.count) {
            EXPECT_EQ(pill.agents->count, *c.count);
            EXPECT_EQ(pill.agents->accessibleName, c.label);
        }
    }
}

// The percent shown is what is left, clamped to 0–100. For example, 97.5 used leaves 2.5, shown as
// 3%; 101 gives 0%; -4 gives 100%. The reset 100 minutes ahead reads "1h 40m". The spoken label
// names the product and the percent but not the reset.
TEST(CompactPillContent, LimitGroupWithoutTheResetInItsLabel) {
    const struct {
        std::optional<double> used;
        bool claude;
        std::optional<std::string> text;
        ColorRole tint;
        const char* label;
    } cases[] = {
        {97.5, true, "3% · 1h 40m", ColorRole::red, "Claude Code weekly limit 3 percent left"},
        {101, false, "0% · 1h 40m", ColorRole::red, "ChatGPT Codex weekly limit 0 percent left"},
        {-4, true, "100% · 1h 40m", ColorRole::orange, "Claude Code weekly limit 100 percent left"},
        {std::nullopt, true, std::nullopt, ColorRole::orange, ""},
    };
    for (const auto& c : cases) {
        CompactInputs inputs = base();
        // The first field picks between the Claude Code and ChatGPT Codex labels. 10080 minutes is
        // one week, matching "weekly" in the labels.
        inputs.limitAlert = Quota{c.claude, QuotaWindow{10080, c.used, kNow + 100min, false}};
        const CompactPillContent pill = CompactPillContent::build(inputs);
        ASSERT_EQ(pill.limit.has_value(), c.text.has_value()) << c.used.value_or(-1);
        if (c.text) {
            EXPECT_EQ(pill.limit->text, *c.text);
            // What stays when the row runs out of room.
            EXPECT_EQ(pill.limit->percent, c.text->substr(0, c.text->find(' ')));
            EXPECT_EQ(pill.limit->symbolColor, c.tint);
            EXPECT_EQ(pill.limit->symbol, "gauge.with.needle.fill");
            EXPECT_EQ(pill.limit->accessibleName, c.label);
        }
    }
}

// Every input is on here, including a playing track and a meeting five minutes away. The pill
// still carries the agents and limit groups and keeps its title.
TEST(CompactPillContent, ShowsAgentsAndLimitTogetherButNeverTrackOrMeeting) {
    CompactInputs inputs = base();
    inputs.attention = 2;
    inputs.limitAlert = Quota{true, QuotaWindow{300, 90, kNow + 100min, false}};
    inputs.nowPlayingEnabled = true;
    inputs.nowPlaying = NowPlaying{"Music", "org.mpris.MediaPlayer2.rhythmbox", "Track", "Artist", true};
    inputs.meetingsEnabled = true;
    inputs.nextMeeting =
        Meeting{"Standup", kNow + 5min, kNow + 20min, std::nullopt, std::nullopt, std::nullopt};
    const CompactPillContent pill = CompactPillContent::build(inputs);
    EXPECT_TRUE(pill.agents);
    EXPECT_TRUE(pill.limit);
    EXPECT_EQ(pill.title, "Orlavo");
}

TEST(CompactPillContent, BatteryKeepsItsPercentWhileFocusIsPaused) {
    CompactInputs inputs = base();
    // An 84 percent battery that is not charging, with the focus clock paused on "12:34".
    inputs.battery = BatteryState{84, false, false, std::nullopt};
    inputs.focus = FocusClock::Phase::paused;
    inputs.countdown = "12:34";
    const CompactPillContent pill = CompactPillContent::build(inputs);
    ASSERT_TRUE(pill.battery);
    EXPECT_EQ(pill.battery->percentText, "84%");
    ASSERT_TRUE(pill.focus);
    EXPECT_EQ(pill.focus->dot, ColorRole::amber);
    EXPECT_EQ(pill.focus->countdown, "12:34");
    EXPECT_EQ(pill.focus->textSize, 12);
    // Read as shown.
    EXPECT_TRUE(pill.focus->accessibleName.empty());

    // The island's battery gives its percent to the countdown in the same state.
    const CompactIslandContent island = CompactIslandContent::build(inputs);
    ASSERT_TRUE(island.battery);
    // The pill keeps "84%", but the island drops the battery percent while the paused countdown is
    // shown.
    EXPECT_FALSE(island.battery->percentText);

    // The dot is blue while running, amber while paused, and the focus group disappears when idle.
    inputs.focus = FocusClock::Phase::running;
    EXPECT_EQ(CompactPillContent::build(inputs).focus->dot, ColorRole::blue);
    inputs.focus = FocusClock::Phase::idle;
    EXPECT_FALSE(CompactPillContent::build(inputs).focus);
}

// Widths are the fixed part, the title, the whole limit and the part of the limit that never
// gives. natural() is their sum, 150 + 50 + 90 = 290. At 270 the 20-point shortfall comes out of
// the title (50 → 30). At 220 the shortfall is 70: the title gives all 50 and the limit gives 20
// (90 → 70). From 150 down, the limit stops at its 40.
TEST(CompactPillContent, RowGivesUpTheTitleFirstThenTheReset) {
    // 150 points that never shrink, a 50-point title, a 90-point limit of which 40 always stay.
    const CompactPillContent::Widths widths{150, 50, 90, 40};
    EXPECT_EQ(widths.natural(), 290);
    const struct {
        const char* name;
        double width;
        CompactPillContent::Fit fit;
    } cases[] = {
        {"room to spare", 400, {50, 90}},         {"just enough", 290, {50, 90}},
        {"the title gives first", 270, {30, 90}}, {"then the reset", 220, {0, 70}},
        {"the percent stays", 150, {0, 40}},      {"even beyond", 100, {0, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompactPillContent::fit(widths, c.width), c.fit) << c.name;
    }
    // Without a limit only the title gives.
    EXPECT_EQ(CompactPillContent::fit({150, 50, 0, 0}, 180), (CompactPillContent::Fit{30, 0}));
}
