/*
 * Checks when and how `AppModel` runs its usage and agent scans, publishes their results and
 * reacts to monitors, timers, the focus clock and OLED care. The scanner fakes in `ModelHarness`
 * can hold a scan open, give a numbered answer per call and record the thread, the arguments and
 * how many scans ran at once. Tests that hold a scanner trigger scans while it is blocked, release
 * it, then pump the event loop until the model reports the end state. `harness.current` is the
 * model's clock, so moving it before an action fixes the time that action sees.
 * `harness.announcements` counts change notifications per `Field`, and `harness.repositions`
 * counts panel re-placements.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QTimer>

#include "model/AppModelFakes.h"

using namespace orlavo;
using namespace orlavo::test;
using Field = AppModel::Field;

namespace {

// The file count labels which scan's answer was published.
UsageSnapshot snapshotNumbered(std::int64_t files) {
    UsageSnapshot snapshot;
    snapshot.filesScanned = files;
    snapshot.claude.available = true;
    return snapshot;
}

// Every session has the same fields apart from its id and state, so two lists of one length differ
// only where a test changes them.
AgentSession session(const std::string& id, AgentState state = AgentState::working) {
    return {id, AgentTool::claude, "name " + id, "project", state, referenceTime(), std::nullopt};
}

std::vector<AgentSession> sessions(int count) {
    std::vector<AgentSession> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(session("s" + std::to_string(i)));
    }
    return list;
}

// Emits the timer's `timeout` signal through the meta-object system, so its handler runs at once
// instead of after the interval; the cast is needed because the model hands out its timers as
// const.
void fire(const QTimer* timer) {
    ASSERT_NE(timer, nullptr);
    QMetaObject::invokeMethod(const_cast<QTimer*>(timer), "timeout");
}

} // namespace

TEST(AppModelRefresh, FirstScansRunOffTheMainThreadAndPublishOnIt) {
    ModelHarness harness;
    harness.usage->fallback = snapshotNumbered(7);
    harness.agents->fallback = sessions(1);
    harness.current = at(30);
    AppModel& model = harness.make();
    // Scanning is reported as soon as the model is made, before any result has published.
    EXPECT_TRUE(model.scanning());
    harness.settle();
    ASSERT_TRUE(runEventsUntil([&] { return model.agents().size() == 1; }));
    EXPECT_EQ(model.usage().filesScanned, 7);
    EXPECT_FALSE(model.scanning());
    EXPECT_TRUE(harness.usage->ranOffTheMainThread());
    // The usage scan is asked for 8 days, with the harness time as its current time in epoch
    // seconds.
    EXPECT_EQ(harness.usage->lastDays, 8);
    EXPECT_EQ(harness.usage->lastNow, epochSeconds(at(30)));
    EXPECT_TRUE(harness.agents->ranOffTheMainThread());
    // The usage scan and the agent list each re-place the panel once.
    EXPECT_EQ(harness.repositions, 2);
}

TEST(AppModelRefresh, OnlyTheNewestOfTwoQuickRescansPublishes) {
    ModelHarness harness;
    harness.usage->hold();
    harness.usage->answer(0, snapshotNumbered(1));
    harness.usage->answer(1, snapshotNumbered(2));
    AppModel& model = harness.make();
    // While scan 0 is held, these two rescans must merge into one scan that runs after it.
    model.rescan();
    model.rescan();
    EXPECT_TRUE(model.scanning());
    harness.usage->release();
    // Waits for the merged second scan to finish, not just the first one.
    ASSERT_TRUE(runEventsUntil([&] { return harness.usage->calls() == 2 && !model.scanning(); }));
    harness.settle();
    // The first scan ran to its end, unpublished; the two rescans became the one after it.
    EXPECT_EQ(model.usage().filesScanned, 2);
    EXPECT_EQ(harness.announcements(Field::usage), 1);
    // Counted from after creation: two rescans, one publication.
    EXPECT_EQ(harness.announcements(Field::scanning), 3);
    EXPECT_EQ(harness.repositions, 1);
}

// Timer ticks, wake-ups and setting changes while a slow scan runs: one scan waits behind it, with
// the time at which it starts, and no more.
TEST(AppModelRefresh, RescansWhileAScanRunsLeaveOneWaiting) {
    ModelHarness harness;
    harness.usage->hold();
    harness.usage->answer(0, snapshotNumbered(1));
    harness.usage->answer(1, snapshotNumbered(2));
    AppModel& model = harness.make();
    ASSERT_TRUE(waitUntil([&] { return harness.usage->calls() == 1; }));
    // Sixty triggers in all, from the timer, direct rescans and a setting change, while scan 0 is
    // still held.
    for (int i = 0; i < 20; ++i) {
        fire(model.rescanTimer());
        model.rescan();
        model.setTrackCodex(true);
    }
    processPendingEvents();
    EXPECT_TRUE(model.scanning());
    // Moved after the triggers and before the release, so the waiting scan must read the clock
    // when it starts, not when it was asked for.
    harness.current = at(50);
    harness.usage->release();
    ASSERT_TRUE(runEventsUntil([&] { return !model.scanning(); }));
    harness.settle();
    // Gives any extra queued scan time to start, so the call count below also proves none did.
    runEventsFor(50);
    EXPECT_EQ(harness.usage->calls(), 2);
    // No two usage scans ever overlapped.
    EXPECT_EQ(harness.usage->mostAtOnce(), 1);
    EXPECT_EQ(harness.usage->lastNow, epochSeconds(at(50)));
    EXPECT_EQ(model.usage().filesScanned, 2);
    EXPECT_EQ(harness.repositions, 1);
}

TEST(AppModelRefresh, AgentTicksWhileAnAgentScanRunsLeaveOneWaiting) {
    ModelHarness harness;
    harness.agents->hold();
    harness.agents->answer(0, sessions(1));
    harness.agents->answer(1, sessions(2));
    AppModel& model = harness.make();
    ASSERT_TRUE(waitUntil([&] { return harness.agents->calls() == 1; }));
    for (int i = 0; i < 20; ++i) {
        // Twenty agent-timer ticks while the first agent scan is held must leave one scan waiting.
        fire(model.agentTimer());
    }
    processPendingEvents();
    harness.agents->release();
    ASSERT_TRUE(runEventsUntil([&] { return model.agents().size() == 2; }));
    harness.settle();
    runEventsFor(50);
    EXPECT_EQ(harness.agents->calls(), 2);
    EXPECT_EQ(harness.agents->mostAtOnce(), 1);
    // Both published, in the order they ended.
    EXPECT_EQ(harness.announcements(Field::agents), 2);
}

// A model without a usage scanner never scans, so it never says it does.
TEST(AppModelRefresh, NoScannerNeverScans) {
    ensureWidgetApplication();
    // Only defaults and a clock are given: no usage or agent scanner.
    AppModel::Services services;
    services.defaults = std::make_unique<MemoryDefaults>();
    services.clock = [] { return referenceTime(); };
    AppModel model(std::move(services));
    EXPECT_FALSE(model.scanning());
    model.rescan();
    model.rescanAgents();
    EXPECT_FALSE(model.scanning());
}

TEST(AppModelRefresh, NoToolTrackedPublishesEmptyAtOnceWhileAScanInFlightStillPublishes) {
    ModelHarness harness;
    harness.usage->hold();
    harness.usage->fallback = snapshotNumbered(5);
    AppModel& model = harness.make();
    // Each setter publishes an empty snapshot at once, while the scan already running keeps
    // `scanning` true.
    model.setTrackClaude(false);
    model.setTrackCodex(false);
    model.setTrackGemini(false);
    EXPECT_EQ(model.usage(), UsageSnapshot{});
    EXPECT_TRUE(model.scanning());
    harness.usage->release();
    ASSERT_TRUE(runEventsUntil([&] { return !model.scanning(); }));
    // The held scan's result still publishes after tracking was switched off.
    EXPECT_EQ(model.usage().filesScanned, 5);
    // The first scan, and the one the first two setters left waiting behind it.
    EXPECT_EQ(harness.usage->calls(), 2);
}

TEST(AppModelRefresh, DemoModePublishesSamplesWithoutScanning) {
    ModelHarness harness;
    AppModel& model = harness.make(/*demo=*/true);
    harness.settle();
    // Demo mode publishes the samples for the current time without calling either scanner.
    EXPECT_EQ(model.usage(), AppModel::sampleUsage(referenceTime()));
    EXPECT_EQ(model.agents(), AppModel::sampleAgents(referenceTime()));
    harness.current = at(60);
    const int repositions = harness.repositions;
    model.rescan();
    // A demo rescan republishes the sample synchronously at the new time, with no scanning
    // announcement and no reposition.
    EXPECT_EQ(model.usage(), AppModel::sampleUsage(at(60)));
    EXPECT_FALSE(model.scanning());
    EXPECT_EQ(harness.announcements(Field::scanning), 0);
    EXPECT_EQ(harness.repositions, repositions);
    model.rescanAgents();
    // A demo agent rescan repositions once.
    EXPECT_EQ(harness.repositions, repositions + 1);
    model.setAgentsEnabled(false);
    model.rescanAgents();
    EXPECT_TRUE(model.agents().empty());
    // The model waits for its scan threads as it goes: a scan it had started has run by then.
    harness.model.reset();
    EXPECT_EQ(harness.usage->calls(), 0);
    EXPECT_EQ(harness.agents->calls(), 0);
}

TEST(AppModelRefresh, AgentResultsFollowThePublicationRules) {
    ModelHarness harness;
    harness.agents->answer(0, sessions(2));
    AppModel& model = harness.make();
    harness.settle();
    ASSERT_TRUE(runEventsUntil([&] { return model.agents().size() == 2; }));

    struct Step {
        const char* name;
        std::vector<AgentSession> result;
        bool publishes;
        bool repositions;
    };
    // Any change to the list publishes, and an identical list does not; a reposition follows only
    // when the shown row count changes, so 3, 4 and 5 sessions all fill the three-row cap without
    // one.
    const Step steps[] = {
        {"2 -> 3", sessions(3), true, true},
        {"unchanged", sessions(3), false, false},
        {"3 -> 4", sessions(4), true, false},
        {"4 -> 5", sessions(5), true, false},
        {"same count, other state",
         [] {
             auto list = sessions(5);
             list[0].state = AgentState::question;
             return list;
         }(),
         true, false},
        {"5 -> 0", {}, true, true},
    };
    for (const Step& step : steps) {
        harness.agents->fallback = step.result;
        const int calls = harness.agents->calls();
        const int announced = harness.announcements(Field::agents);
        const int repositions = harness.repositions;
        model.rescanAgents();
        // Waits for this step's own scan to finish before reading the published list.
        ASSERT_TRUE(runEventsUntil([&] { return harness.agents->calls() == calls + 1; }));
        harness.settle();
        EXPECT_EQ(model.agents(), step.result) << step.name;
        EXPECT_EQ(harness.announcements(Field::agents) - announced, step.publishes ? 1 : 0) << step.name;
        EXPECT_EQ(harness.repositions - repositions, step.repositions ? 1 : 0) << step.name;
    }
}

TEST(AppModelRefresh, AnAgentScanThatEndsAfterSwitchingOffPublishesNothing) {
    ModelHarness harness;
    harness.agents->hold();
    harness.agents->fallback = sessions(2);
    AppModel& model = harness.make();
    // Switching agents off while the first agent scan is held; that scan's list must not publish
    // when it ends.
    model.setAgentsEnabled(false);
    harness.agents->release();
    ASSERT_TRUE(runEventsUntil([&] { return harness.agents->calls() == 1; }));
    harness.settle();
    EXPECT_TRUE(model.agents().empty());
    EXPECT_EQ(model.attention(), 0);
}

TEST(AppModelRefresh, MonitorReportsReachTheModel) {
    ModelHarness harness;
    harness.monitors->initialBattery = BatteryState{64, false, false, 200};
    harness.monitors->initialMic = true;
    AppModel& model = harness.make();
    // The battery reports during creation, the microphone on the main thread soon after.
    EXPECT_EQ(model.battery(), harness.monitors->initialBattery);
    EXPECT_TRUE(runEventsUntil([&] { return model.micLive(); }));
    harness.settle();

    const int repositions = harness.repositions;
    Meeting meeting;
    meeting.title = "Standup";
    // Meeting reports are handled synchronously on the calling thread.
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    EXPECT_EQ(model.nextMeeting(), meeting);
    EXPECT_EQ(model.calendarStatus(), CalendarAuthorization::fullAccess);
    // Gaining a meeting repositions; changing only its title does not.
    EXPECT_EQ(harness.repositions, repositions + 1);
    meeting.title = "Retro";
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    EXPECT_EQ(harness.repositions, repositions + 1);
    harness.monitors->meetings(std::nullopt, CalendarAuthorization::denied);
    EXPECT_EQ(model.calendarStatus(), CalendarAuthorization::denied);
    // Losing the meeting repositions again.
    EXPECT_EQ(harness.repositions, repositions + 2);

    const NowPlaying track{"Music", "org.mpris.MediaPlayer2.rhythmbox", "Song", "Artist", true};
    // A report from another thread is queued to the main thread, so it is not visible until events
    // run.
    std::thread([&] { harness.monitors->nowPlaying(track); }).join();
    EXPECT_FALSE(model.nowPlaying());
    ASSERT_TRUE(runEventsUntil([&] { return model.nowPlaying().has_value(); }));
    EXPECT_EQ(model.nowPlaying(), track);
    EXPECT_EQ(harness.repositions, repositions + 3);
    std::thread([&] { harness.monitors->mic(false); }).join();
    EXPECT_TRUE(runEventsUntil([&] { return !model.micLive(); }));
    // A microphone change never repositions.
    EXPECT_EQ(harness.repositions, repositions + 3);

    harness.monitors->battery(std::nullopt);
    EXPECT_EQ(model.battery(), std::nullopt);
}

TEST(AppModelRefresh, TimersRunWithTheirIntervalsAndHandlers) {
    ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    ASSERT_NE(model.rescanTimer(), nullptr);
    // Intervals are in milliseconds: usage every 2 minutes, agents every 20 seconds, care every 15
    // seconds, all repeating.
    EXPECT_EQ(model.rescanTimer()->interval(), 120'000);
    EXPECT_EQ(model.agentTimer()->interval(), 20'000);
    EXPECT_EQ(model.careTimer()->interval(), 15'000);
    for (const QTimer* timer : {model.rescanTimer(), model.agentTimer(), model.careTimer()}) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_FALSE(timer->isSingleShot());
    }
    // The focus tick exists only while a focus clock runs, and none does here.
    EXPECT_EQ(model.timer(), nullptr);

    const int usageScans = harness.usage->calls();
    const int agentScans = harness.agents->calls();
    fire(model.rescanTimer());
    fire(model.agentTimer());
    EXPECT_TRUE(runEventsUntil([&] {
        return harness.usage->calls() == usageScans + 1 && harness.agents->calls() == agentScans + 1;
    }));
    harness.current = at(15);
    fire(model.careTimer());
    // A care tick moves the model's `now` to the harness time.
    EXPECT_EQ(model.now(), at(15));
}

TEST(AppModelRefresh, FocusTickExistsExactlyWhileTheClockRuns) {
    ModelHarness harness;
    AppModel& model = harness.make();
    FocusClock running;
    running.start(1500, model.now());
    model.setClock(running);
    // `persist` saves the clock and `schedule` creates the one second tick for a running clock.
    model.persist();
    model.schedule();
    ASSERT_NE(model.timer(), nullptr);
    EXPECT_EQ(model.timer()->interval(), 1'000);
    EXPECT_TRUE(model.timer()->isActive());
    EXPECT_EQ(model.countdown(), "25:00");

    harness.current = at(1);
    fire(model.timer());
    EXPECT_EQ(model.now(), at(1));
    // One second into a 1500 second clock shows 24:59.
    EXPECT_EQ(model.countdown(), "24:59");

    // The time ran out while the machine slept: the wake handler's tick completes the clock.
    harness.current = at(4000);
    // At 4000 seconds the 1500 second clock has run out, so a single tick completes it, drops the
    // timer and saves the completed clock.
    model.tick();
    EXPECT_EQ(model.clock().phase, FocusClock::Phase::completed);
    EXPECT_EQ(model.timer(), nullptr);
    const auto saved = FocusClock::fromJson(*harness.defaults->data("focus"), at(4000));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->phase, FocusClock::Phase::completed);
}

// Each focus button moves `now` to the current time, saves the clock and keeps the tick exactly
// while the clock runs; the settings' reset does the same at the time it is given.
TEST(AppModelRefresh, FocusButtonsMoveSaveAndRescheduleTheClock) {
    ModelHarness harness;
    AppModel& model = harness.make();
    // 12.7 minutes is 762 seconds.
    model.setMinutes(12.7);
    const auto saved = [&] { return harness.defaults->data("focus").value_or(""); };
    struct Step {
        const char* name;
        int second;
        FocusClock::Action action;
        FocusClock::Phase phase;
        double remaining;
    };
    const Step steps[] = {
        {"start", 10, FocusClock::Action::start, FocusClock::Phase::running, 762},
        {"pause", 72, FocusClock::Action::pause, FocusClock::Phase::paused, 700},
        {"resume", 500, FocusClock::Action::resume, FocusClock::Phase::running, 700},
        {"stop", 600, FocusClock::Action::stop, FocusClock::Phase::idle, 0},
    };
    for (const Step& step : steps) {
        harness.current = at(step.second);
        model.pressFocus(step.action);
        EXPECT_EQ(model.now(), at(step.second)) << step.name;
        EXPECT_EQ(model.clock().phase, step.phase) << step.name;
        EXPECT_DOUBLE_EQ(model.clock().remaining(model.now()), step.remaining) << step.name;
        EXPECT_EQ(saved(), model.clock().json()) << step.name;
        EXPECT_EQ(model.timer() != nullptr, step.phase == FocusClock::Phase::running) << step.name;
    }

    harness.current = at(700);
    model.pressFocus(FocusClock::Action::start);
    ASSERT_NE(model.timer(), nullptr);
    // The reset uses the time it is given, 650, even though the harness clock reads 700.
    model.clearFocus(at(650));
    EXPECT_EQ(model.now(), at(650));
    EXPECT_EQ(model.clock(), FocusClock{});
    EXPECT_EQ(saved(), FocusClock{}.json());
    EXPECT_EQ(model.timer(), nullptr);
}

TEST(AppModelRefresh, ARestoredClockIsReconciledAndItsTickRestarted) {
    FocusClock running;
    running.start(600, referenceTime());
    {
        ModelHarness harness;
        // A clock started at the reference time for 600 seconds, saved as JSON in the defaults
        // before the model is made.
        harness.defaults->values["focus"] = MemoryDefaults::Data{running.json()};
        const AppModel& model = harness.make();
        EXPECT_EQ(model.clock().phase, FocusClock::Phase::running);
        ASSERT_NE(model.timer(), nullptr);
        EXPECT_TRUE(model.timer()->isActive());
        // Restoring a clock that is still running writes nothing back to the defaults.
        EXPECT_EQ(harness.defaults->writes, 0);
    }
    ModelHarness harness;
    harness.defaults->values["focus"] = MemoryDefaults::Data{running.json()};
    // One second past the clock's end, so restoring completes it, starts no tick and saves the
    // completed clock.
    harness.current = at(601);
    const AppModel& model = harness.make();
    EXPECT_EQ(model.clock().phase, FocusClock::Phase::completed);
    EXPECT_EQ(model.timer(), nullptr);
    EXPECT_EQ(FocusClock::fromJson(*harness.defaults->data("focus"), at(601))->phase,
              FocusClock::Phase::completed);
}

TEST(AppModelRefresh, NowMovesWithCareTicksAndPublishedSnapshotsWithoutAFocusSession) {
    ModelHarness harness;
    AppModel& model = harness.make();
    harness.settle();
    harness.current = at(15);
    model.careTickFired();
    EXPECT_EQ(model.now(), at(15));
    harness.current = at(120);
    // A published usage snapshot moves `now` as well, with no focus tick running.
    model.rescan();
    harness.settle();
    EXPECT_EQ(model.now(), at(120));
    EXPECT_EQ(model.timer(), nullptr);
}

TEST(AppModelRefresh, OledCareDimsRestsDriftsAndWakes) {
    ModelHarness harness;
    // Idle times below count from the harness time at creation, the reference time.
    harness.defaults->values["oledCare"] = true;
    AppModel& model = harness.make();
    harness.settle();
    const auto tickAt = [&](double seconds) {
        harness.current = at(seconds);
        model.careTickFired();
    };
    tickAt(15);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::awake);
    tickAt(119);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::awake);
    // Dim from 120 seconds without input, rest from 600.
    tickAt(120);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::dim);
    tickAt(599);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::dim);
    tickAt(600);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::rest);
    // Five care ticks have fired by now, and no drift has happened yet.
    EXPECT_EQ(model.careTick(), 5);
    EXPECT_EQ(model.careShift(), Size{});
    const int levelAnnouncements = harness.announcements(Field::careLevel);
    // The sixth tick is the first drift step.
    tickAt(615);
    // Sixth tick: the first drift step, announced; the level stays and is not announced again.
    EXPECT_EQ(model.careShift(), (Size{1, 0}));
    EXPECT_EQ(harness.announcements(Field::careLevel), levelAnnouncements);
    EXPECT_EQ(harness.announcements(Field::careShift), 1);
    for (int i = 0; i < 6; ++i) {
        tickAt(630 + 15 * i);
    }
    // Six more ticks bring the count to 12 and the second drift step, which moves the offset
    // vertically.
    EXPECT_EQ(model.careTick(), 12);
    EXPECT_EQ(model.careShift(), (Size{1, 1}));

    // Expanding: awake at the next tick, the offset kept, no care ticks counted.
    model.setExpanded(true);
    // While expanded, care is awake and ticks do not count.
    tickAt(800);
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::awake);
    EXPECT_EQ(model.careShift(), (Size{1, 1}));
    EXPECT_EQ(model.careTick(), 12);
    model.setExpanded(false);
    tickAt(815);
    // Collapsed again with no input since creation, the next tick goes straight back to rest.
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::rest);
    // Input wakes care at once, without waiting for a tick.
    model.touch();
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::awake);
    // While care is on the drift stays where it is.
    EXPECT_EQ(model.careShift(), (Size{1, 1}));
    // Turning care off clears the drift.
    model.setOledCare(false);
    EXPECT_EQ(model.careShift(), Size{});
}

TEST(AppModelRefresh, ARunningFocusClockHoldsCareAtDim) {
    ModelHarness harness;
    harness.defaults->values["oledCare"] = true;
    AppModel& model = harness.make();
    FocusClock running;
    // A one hour clock started at the reference time, so it is still running at 900 seconds.
    running.start(3600, model.now());
    model.setClock(running);
    harness.current = at(900);
    model.careTickFired();
    // At 900 seconds care would be at rest, but a running clock holds it at dim.
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::dim);
    // A paused clock doesn't.
    FocusClock paused = model.clock();
    // Pausing at 900 ends the hold, so the next tick drops to rest.
    paused.pause(at(900));
    model.setClock(paused);
    harness.current = at(915);
    model.careTickFired();
    EXPECT_EQ(model.careLevel(), OLEDCare::Level::rest);
}
