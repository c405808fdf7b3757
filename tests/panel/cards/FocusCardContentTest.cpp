/*
 * Checks the focus card's content, built from a focus clock, the chosen minutes, the current time
 * and a ready-made countdown string. It also checks the press function, which turns a button
 * action into the next clock. Cases cover each phase's texts, ring progress and buttons, and how
 * chosen minutes are cut to whole minutes for display. They also cover the empty ring of a running
 * clock without a total, and a full start, pause, resume and stop cycle. All times are offsets
 * from one fixed start instant.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "panel/cards/FocusCardContent.h"

using namespace orlavo;
using namespace std::chrono_literals;
using Action = FocusCardContent::Action;
using Phase = FocusClock::Phase;

namespace {

// 2024-05-14 10:00:00 UTC.
const TimePoint kStart = TimePoint(1'715'680'800s);

// Starts the clock at kStart for the given seconds, so its deadline is kStart plus that many
// seconds.
FocusClock started(double seconds) {
    FocusClock clock;
    clock.start(seconds, kStart);
    return clock;
}

FocusCardContent card(const FocusClock& clock, TimePoint now, const std::string& countdown,
                      double minutes = 25) {
    // The countdown is passed in as text, so the card shows it as given rather than computing it
    // from the clock.
    return FocusCardContent::build(FocusCardInputs{clock, minutes, now, countdown});
}

} // namespace

TEST(FocusCardContent, TextsAndButtonsPerPhase) {
    // Paused 900 s into a 1500 s run, the clock keeps 600 s, and its progress stays 0.6 however
    // late the card is built.
    FocusClock paused = started(1500);
    paused.pause(kStart + 900s);
    FocusClock completed = started(1500);
    // Reconciling at the deadline moves the running clock to completed, and the assertion guards
    // the case that relies on this.
    completed.reconcile(kStart + 1500s);
    ASSERT_EQ(completed.phase, Phase::completed);

    // Progress is elapsed time over the total, so 900 of 1500 s is 0.6 both running and paused.
    // Idle shows the chosen minutes in the centre at size 30, while running and paused show the
    // countdown at 24. Completed shows a checkmark with an empty centre. Stop is offered only
    // while a session is running or paused.
    const struct {
        const char* name;
        FocusClock clock;
        TimePoint now;
        double progress;
        bool checkmark;
        const char* centre;
        double centreSize;
        const char* caption;
        const char* title;
        const char* subtitle;
        const char* ring;
        FocusCardContent::Button main;
        bool stop;
    } cases[] = {
        {"idle",
         FocusClock{},
         kStart,
         0,
         false,
         "25",
         30,
         "min",
         "Ready to focus",
         "Make room for one thing.",
         "25 minute focus session",
         {Action::start, "Start", "play.fill"},
         false},
        {"running with ten minutes left",
         started(1500),
         kStart + 900s,
         0.6,
         false,
         "10:00",
         24,
         "left",
         "Focusing",
         "Return to what matters.",
         "Focusing, 10:00 remaining",
         {Action::pause, "Pause", "pause.fill"},
         true},
        {"paused keeps its progress",
         paused,
         kStart + 2000s,
         0.6,
         false,
         "10:00",
         24,
         "paused",
         "Paused",
         "Pick up where you left off.",
         "Paused, 10:00 remaining",
         {Action::resume, "Resume", "play.fill"},
         true},
        {"completed",
         completed,
         kStart + 1600s,
         1,
         true,
         "",
         24,
         "done",
         "Session complete",
         "Well done. Take a breath.",
         "Session complete, 10:00 remaining",
         {Action::start, "Start again", "play.fill"},
         false},
    };
    for (const auto& c : cases) {
        // Every case gets the same countdown, so the completed case's ring name repeats it even
        // though no time is left.
        const FocusCardContent content = card(c.clock, c.now, "10:00");
        EXPECT_EQ(content.phase, c.clock.phase) << c.name;
        EXPECT_NEAR(content.progress, c.progress, 1e-12) << c.name;
        EXPECT_EQ(content.checkmark, c.checkmark) << c.name;
        EXPECT_EQ(content.centre, c.centre) << c.name;
        EXPECT_EQ(content.centreSize, c.centreSize) << c.name;
        EXPECT_EQ(content.caption, c.caption) << c.name;
        EXPECT_EQ(content.title, c.title) << c.name;
        EXPECT_EQ(content.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(content.ringAccessibleName, c.ring) << c.name;
        EXPECT_EQ(content.main, c.main) << c.name;
        EXPECT_EQ(content.stop, c.stop) << c.name;
    }
}

TEST(FocusCardContent, WholeMinutesDropTheFraction) {
    const struct {
        double minutes;
        std::int64_t whole;
    } cases[] = {{25, 25}, {12.7, 12},        {12.999, 12},
                 {0.5, 0}, {std::nan(""), 0}, {1e300, 1'000'000'000'000'000}};
    for (const auto& c : cases) {
        EXPECT_EQ(FocusCardContent::wholeMinutes(c.minutes), c.whole) << c.minutes;
    }
    const FocusCardContent content = card(FocusClock{}, kStart, "12:42", 12.7);
    EXPECT_EQ(content.centre, "12");
    EXPECT_EQ(content.ringAccessibleName, "12 minute focus session");
}

TEST(FocusCardContent, RunningWithoutATotalShowsAnEmptyRing) {
    // A missing total and a zero total both give progress 0 rather than dividing by zero.
    for (const std::optional<double> total : {std::optional<double>{}, std::optional<double>{0.0}}) {
        FocusClock clock;
        // The fields are set directly to make a running clock without a usable total.
        clock.phase = Phase::running;
        clock.deadline = kStart + 600s;
        clock.total = total;
        EXPECT_EQ(card(clock, kStart, "10:00").progress, 0);
    }
}

TEST(FocusCardContent, ButtonsDriveTheClock) {
    // Start runs the chosen minutes, fraction and all.
    FocusClock clock = FocusCardContent::press(Action::start, FocusClock{}, 12.7, kStart);
    EXPECT_EQ(clock.phase, Phase::running);
    ASSERT_TRUE(clock.total);
    EXPECT_NEAR(*clock.total, 762, 1e-9);
    EXPECT_NEAR(clock.remaining(kStart), 762, 1e-6);

    // Paused 62 s in, 700 s remain, and the later check 438 s on shows they stay 700 however long
    // the pause lasts.
    clock = FocusCardContent::press(Action::pause, clock, 12.7, kStart + 62s);
    EXPECT_EQ(clock.phase, Phase::paused);
    EXPECT_NEAR(clock.remaining(kStart + 500s), 700, 1e-6);

    // Resuming at kStart + 500 s sets a new deadline 700 s later, so 100 s on, 600 s remain.
    clock = FocusCardContent::press(Action::resume, clock, 12.7, kStart + 500s);
    EXPECT_EQ(clock.phase, Phase::running);
    EXPECT_NEAR(clock.remaining(kStart + 600s), 600, 1e-6);

    // Stop while paused returns to idle, and the card shows the chosen minutes again.
    clock = FocusCardContent::press(Action::pause, clock, 12.7, kStart + 600s);
    // Stop resets the whole clock to the default idle value, not just the phase.
    clock = FocusCardContent::press(Action::stop, clock, 12.7, kStart + 700s);
    EXPECT_EQ(clock, FocusClock{});
    EXPECT_EQ(card(clock, kStart + 700s, "00:00", 12.7).centre, "12");

    // "Start again" after a completed run starts a new one from the chosen minutes.
    FocusClock completed = started(60);
    completed.reconcile(kStart + 60s);
    // Start from a completed clock uses the minutes passed in, 25, not the finished run's 60 s
    // total, so 1500 s remain.
    clock = FocusCardContent::press(Action::start, completed, 25, kStart + 90s);
    EXPECT_EQ(clock.phase, Phase::running);
    EXPECT_NEAR(clock.remaining(kStart + 90s), 1500, 1e-6);
}
