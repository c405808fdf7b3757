/*
 * Tests drive FocusClock, a countdown whose phase moves among idle, running, paused and completed
 * through start, pause, resume, reconcile and stop, with deadline, total and pausedSeconds
 * changing alongside. Running keeps an absolute deadline, pausing swaps it for the seconds left,
 * and resuming rebuilds it from the resume time. reconcile completes a running clock once its
 * deadline is reached, and invalid input or a wrong phase leaves the clock equal to before. The
 * JSON form is checked for its members, round trips, tolerated extras and nulls, and rejected
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/FocusClock.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// 2026-12-16 00:00:00 UTC
const TimePoint t = TimePoint{} + 1'797'379'200s;

// Converts fractional seconds to the clock's duration, so offsets such as 300.25 land on exact
// time points.
TimePoint plus(double seconds) {
    return t + std::chrono::duration_cast<TimePoint::duration>(Seconds(seconds));
}

FocusClock runningFor(double seconds) {
    FocusClock clock;
    clock.start(seconds, t);
    return clock;
}

} // namespace

TEST(FocusClock, NewClockHasNothingLeftAndNoProgress) {
    const FocusClock clock;
    EXPECT_EQ(clock.phase, FocusClock::Phase::idle);
    EXPECT_EQ(clock.remaining(t), 0);
    EXPECT_EQ(clock.progress(t), 0);
    EXPECT_FALSE(clock.deadline);
    EXPECT_FALSE(clock.total);
}

TEST(FocusClock, RunPauseResumeAndComplete) {
    FocusClock clock = runningFor(1500);
    EXPECT_EQ(clock.phase, FocusClock::Phase::running);
    EXPECT_EQ(clock.deadline, plus(1500));
    EXPECT_EQ(clock.total, 1500);
    // Remaining is deadline minus now, and progress is one minus remaining over total: 300 s into
    // 1500 leaves 1200, so 0.2.
    EXPECT_DOUBLE_EQ(clock.remaining(plus(300)), 1200);
    EXPECT_DOUBLE_EQ(clock.progress(plus(300)), 0.2);

    clock.pause(plus(300));
    EXPECT_EQ(clock.phase, FocusClock::Phase::paused);
    EXPECT_FALSE(clock.deadline);
    EXPECT_DOUBLE_EQ(clock.pausedSeconds, 1200);
    // While paused the clock ignores now, so remaining and progress stay frozen however late they
    // are read.
    for (const double later : {300.0, 5000.0, 1e6}) {
        EXPECT_DOUBLE_EQ(clock.remaining(plus(later)), 1200) << later;
        EXPECT_DOUBLE_EQ(clock.progress(plus(later)), 0.2) << later;
    }

    clock.resume(plus(1000));
    EXPECT_EQ(clock.phase, FocusClock::Phase::running);
    // Resuming at 1000 sets the deadline to 1000 + 1200 = 2200 and keeps the original total.
    EXPECT_EQ(clock.deadline, plus(2200));
    EXPECT_EQ(clock.pausedSeconds, 0);
    EXPECT_EQ(clock.total, 1500);

    const FocusClock beforeEnd = clock;
    clock.reconcile(plus(2199));
    EXPECT_EQ(clock, beforeEnd);

    // Reaching the deadline exactly completes the clock and clears deadline and total, after which
    // progress reads 1.
    clock.reconcile(plus(2200));
    EXPECT_EQ(clock.phase, FocusClock::Phase::completed);
    EXPECT_FALSE(clock.deadline);
    EXPECT_FALSE(clock.total);
    EXPECT_EQ(clock.pausedSeconds, 0);
    EXPECT_EQ(clock.remaining(plus(2200)), 0);
    EXPECT_EQ(clock.progress(plus(2200)), 1);
}

TEST(FocusClock, PauseAfterTheDeadlineCompletes) {
    FocusClock clock = runningFor(60);
    // Pausing one second past a 60 s deadline completes the clock rather than pausing it.
    clock.pause(plus(61));
    EXPECT_EQ(clock.phase, FocusClock::Phase::completed);
    EXPECT_FALSE(clock.total);
    EXPECT_EQ(clock.pausedSeconds, 0);
}

TEST(FocusClock, RunningWithoutDeadlineHasNothingLeft) {
    FocusClock clock;
    // A running phase with no deadline counts as finished: nothing remains, progress is 1 and
    // reconcile completes it.
    clock.phase = FocusClock::Phase::running;
    clock.total = 100;
    EXPECT_EQ(clock.remaining(t), 0);
    EXPECT_EQ(clock.progress(t), 1);
    clock.reconcile(t);
    EXPECT_EQ(clock.phase, FocusClock::Phase::completed);
}

TEST(FocusClock, StartFromEveryPhase) {
    FocusClock paused = runningFor(1500);
    paused.pause(plus(300));
    FocusClock completed = runningFor(10);
    completed.reconcile(plus(10));

    struct Case {
        const char* name;
        FocusClock clock;
        std::optional<double> expectedTotal;
    };
    // Each start sets the deadline to now plus seconds (400 + 600 = 1000) and clears paused time.
    // Total is replaced except when starting from paused.
    const Case cases[] = {
        {"idle", FocusClock{}, 600},
        {"running restarts", runningFor(1500), 600},
        // From paused the old total stays, so progress reads 0 until less than it is left.
        {"paused keeps total", paused, 1500},
        {"completed", completed, 600},
    };
    for (Case c : cases) {
        c.clock.start(600, plus(400));
        EXPECT_EQ(c.clock.phase, FocusClock::Phase::running) << c.name;
        EXPECT_EQ(c.clock.deadline, plus(1000)) << c.name;
        EXPECT_EQ(c.clock.pausedSeconds, 0) << c.name;
        EXPECT_EQ(c.clock.total, c.expectedTotal) << c.name;
    }
    // Restarted with more than the old total: progress reads 0 until less than it is left.
    FocusClock shortRun = runningFor(300);
    shortRun.pause(plus(100));
    shortRun.start(600, plus(200));
    EXPECT_EQ(shortRun.total, 300);
    // Progress is clamped at 0. At 200 and 500 the 600 and 300 s left are not less than the 300 s
    // total, so it reads 0; at 560, with 240 left, it reads 1 - 240/300 = 0.2.
    EXPECT_EQ(shortRun.progress(plus(200)), 0);
    EXPECT_EQ(shortRun.progress(plus(500)), 0);
    EXPECT_DOUBLE_EQ(shortRun.progress(plus(560)), 0.2);
}

TEST(FocusClock, InvalidSecondsChangeNothing) {
    FocusClock paused = runningFor(1500);
    paused.pause(plus(300));
    for (const FocusClock& before : {FocusClock{}, runningFor(1500), paused}) {
        // Each bad value is tried from idle, running and paused, and the whole clock must compare
        // equal afterwards.
        for (const double seconds : {0.0, -60.0, std::numeric_limits<double>::infinity(), std::nan(""),
                                     // Beyond any clock: the deadline would not be representable.
                                     1e300}) {
            FocusClock clock = before;
            clock.start(seconds, t);
            EXPECT_EQ(clock, before) << seconds;
        }
    }
}

TEST(FocusClock, ResumeOnlyFromPausedWithTimeLeft) {
    FocusClock pausedEmpty;
    pausedEmpty.phase = FocusClock::Phase::paused;
    FocusClock pausedHuge = pausedEmpty;
    pausedHuge.pausedSeconds = 1e300;
    FocusClock pausedNegative = pausedEmpty;
    pausedNegative.pausedSeconds = -5;
    // Resume needs the paused phase and a positive pausedSeconds that fits a deadline, so 0, 1e300
    // and -5 are all refused.
    for (const FocusClock& before :
         {FocusClock{}, runningFor(1500), pausedEmpty, pausedHuge, pausedNegative}) {
        FocusClock clock = before;
        clock.resume(plus(10));
        EXPECT_EQ(clock, before);
    }
}

TEST(FocusClock, PauseAndReconcileLeaveOtherPhasesAlone) {
    FocusClock paused = runningFor(1500);
    paused.pause(plus(300));
    // pause and reconcile act only on a running clock, even long after an old deadline.
    for (const FocusClock& before : {FocusClock{}, paused}) {
        FocusClock clock = before;
        clock.pause(plus(5000));
        clock.reconcile(plus(5000));
        EXPECT_EQ(clock, before);
    }
}

TEST(FocusClock, StopRestoresDefaults) {
    FocusClock clock = runningFor(1500);
    clock.stop();
    EXPECT_EQ(clock, FocusClock{});
}

TEST(FocusClockJson, WritesOnlyPresentMembers) {
    const auto idle = nlohmann::json::parse(FocusClock{}.json());
    // An idle clock writes no deadline or total member, only phase and pausedSeconds.
    EXPECT_EQ(idle, nlohmann::json::parse(R"({"phase":"idle","pausedSeconds":0})"));

    const auto running = nlohmann::json::parse(runningFor(1500).json());
    EXPECT_EQ(running.at("phase"), "running");
    EXPECT_EQ(running.at("total"), 1500);
    // Seconds from 2001-01-01 UTC: the deadline is 2026-12-16 00:25:00 UTC.
    EXPECT_DOUBLE_EQ(running.at("deadline").get<double>(), 1'797'379'200.0 + 1500 - 978'307'200.0);
}

TEST(FocusClockJson, RoundTrips) {
    FocusClock paused = runningFor(1500);
    paused.pause(plus(300.25));
    FocusClock completed = runningFor(1);
    completed.reconcile(plus(1));
    for (const FocusClock& clock : {FocusClock{}, runningFor(1500), paused, completed}) {
        // Each clock round-trips equal to itself, including the paused one holding a fractional
        // 1199.75 s.
        EXPECT_EQ(FocusClock::fromJson(clock.json(), t), clock) << clock.json();
    }
}

TEST(FocusClockJson, ReadsWhatWasStored) {
    // 819072000 is t counted from the reference the written deadline uses, so 819072000.5 reads as
    // t plus half a second, and unknown members such as extra are ignored.
    const auto clock = FocusClock::fromJson(
        R"({"total":1500,"deadline":819072000.5,"pausedSeconds":0,"phase":"running","extra":[1]})", t);
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->phase, FocusClock::Phase::running);
    EXPECT_EQ(clock->total, 1500);
    EXPECT_EQ(clock->deadline, plus(0.5));
    // Null stands for an absent member.
    const auto withNulls =
        FocusClock::fromJson(R"({"phase":"idle","pausedSeconds":0,"deadline":null,"total":null})", t);
    EXPECT_EQ(withNulls, FocusClock{});
}

TEST(FocusClockJson, RejectsWhatCannotBeRead) {
    // Missing phase or pausedSeconds, an unknown or wrongly cased phase, wrong member types, a
    // null pausedSeconds, an array root and unreadable text all fail.
    const char* cases[] = {
        R"({"phase":"idle"})",
        R"({"pausedSeconds":0})",
        R"({"phase":"Idle","pausedSeconds":0})",
        R"({"phase":"stopped","pausedSeconds":0})",
        R"({"phase":1,"pausedSeconds":0})",
        R"({"phase":"idle","pausedSeconds":"0"})",
        R"({"phase":"idle","pausedSeconds":null})",
        R"({"phase":"running","pausedSeconds":0,"deadline":"soon"})",
        R"({"phase":"running","pausedSeconds":0,"total":true})",
        // A deadline no clock can hold.
        R"({"phase":"running","pausedSeconds":0,"deadline":1e300})",
        R"(["phase","idle"])",
        "not json",
        "",
    };
    for (const char* bytes : cases) {
        EXPECT_FALSE(FocusClock::fromJson(bytes, t)) << bytes;
    }
}

TEST(FocusClockPhase, RawValues) {
    for (const auto phase : {FocusClock::Phase::idle, FocusClock::Phase::running, FocusClock::Phase::paused,
                             FocusClock::Phase::completed}) {
        const FocusClock::Phase value(phase);
        // Raw values round-trip and are matched with exact case, and an empty string names no
        // phase.
        EXPECT_EQ(FocusClock::Phase::fromRawValue(value.rawValue()), value);
    }
    EXPECT_EQ(FocusClock::Phase(FocusClock::Phase::completed).rawValue(), "completed");
    EXPECT_FALSE(FocusClock::Phase::fromRawValue("RUNNING"));
    EXPECT_FALSE(FocusClock::Phase::fromRawValue(""));
}
