/*
 * Tests Motion's shared timing curves and the reduce-motion preference behind them. The spring and
 * ease curves are sampled to check their shape and the spring's duration. PortalMotionPreference
 * is run against a FakePortal on a private session bus: the desktop's enable-animations setting is
 * inverted into reduceMotion, a changed signal is counted, and the ORLAVO_REDUCE_MOTION
 * environment variable overrides both. The last test swaps Motion's shared preference for a fixed
 * one and back.
 */
#include <gtest/gtest.h>

#include <QDBusVariant>

#include "panel/controls/Motion.h"
#include "platform/MotionPreference.h"
#include "support/FakePortal.h"
#include "support/PrivateSessionBus.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// The settings group and key whose announcements the preference follows.
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

class ReduceMotionTest : public testing::Test {
  protected:
    // The override is cleared before and after each test so one test's value cannot leak into the
    // next.
    void SetUp() override {
        ensureWidgetApplication();
        qunsetenv("ORLAVO_REDUCE_MOTION");
    }
    void TearDown() override { qunsetenv("ORLAVO_REDUCE_MOTION"); }
};

} // namespace

TEST(Spring, StartsAtRestOvershootsSlightlyAndEndsAtOne) {
    const QEasingCurve spring = Motion::spring();
    EXPECT_EQ(spring.valueForProgress(0), 0);
    EXPECT_EQ(spring.valueForProgress(1), 1);
    EXPECT_GT(Motion::springDuration(), 400);
    EXPECT_LT(Motion::springDuration(), 600);

    // Rises without going back until its one small overshoot, then settles towards 1.
    double previous = 0;
    double peak = 0;
    int peakStep = 0;
    constexpr int kSteps = 1000;
    // Until the first sample lower than the one before, values must not fall. That previous sample
    // is the peak. After it, every value stays under the peak and above 0.99.
    for (int step = 1; step <= kSteps; ++step) {
        const double value = spring.valueForProgress(static_cast<double>(step) / kSteps);
        if (peakStep == 0 && value < previous) {
            peak = previous;
            peakStep = step - 1;
        }
        if (peakStep == 0) {
            EXPECT_GE(value, previous) << step;
        } else {
            EXPECT_LE(value, peak) << step;
            EXPECT_GT(value, 0.99) << step;
        }
        previous = value;
    }
    // A damping of 0.82 overshoots by about one percent, half a damped period in: with a response
    // of 0.34 s that is 0.297 s.
    EXPECT_GT(peak, 1.005);
    EXPECT_LT(peak, 1.02);
    // The step fraction times the duration in milliseconds, then divided by 1000, gives the peak
    // time in seconds.
    const double peakSeconds = static_cast<double>(peakStep) / kSteps * Motion::springDuration() / 1000;
    EXPECT_NEAR(peakSeconds, 0.297, 0.005);
}

TEST(Spring, EaseCurvesKeepTheirShape) {
    const QEasingCurve inOut = Motion::easeInOut();
    const QEasingCurve out = Motion::easeOut();
    for (const QEasingCurve* curve : {&inOut, &out}) {
        EXPECT_NEAR(curve->valueForProgress(0), 0, 1e-6);
        EXPECT_NEAR(curve->valueForProgress(1), 1, 1e-6);
    }
    EXPECT_NEAR(inOut.valueForProgress(0.5), 0.5, 0.01);
    EXPECT_LT(inOut.valueForProgress(0.2), 0.2);
    EXPECT_GT(out.valueForProgress(0.2), 0.2);
    EXPECT_GT(out.valueForProgress(0.5), 0.6);
}

TEST_F(ReduceMotionTest, FollowsTheDesktopsAnimationsSetting) {
    PrivateSessionBus bus;
    // Without a dbus-daemon there is no private bus, so these tests are skipped rather than
    // failed.
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    FakePortal portal(bus, true);
    // Animations disabled on the desktop is expected to end as reduceMotion true.
    portal.set(kGroup, kKey, false);
    PortalMotionPreference preference(bus.connect(QStringLiteral("client")));
    std::vector<bool> changes;
    QObject::connect(&preference, &MotionPreference::changed,
                     [&changes](bool reduce) { changes.push_back(reduce); });
    // Motion stays on until the portal has answered.
    EXPECT_FALSE(preference.reduceMotion());
    ASSERT_TRUE(runEventsUntil([&] { return preference.reduceMotion(); }));

    portal.announce(kGroup, kKey, true);
    ASSERT_TRUE(runEventsUntil([&] { return !preference.reduceMotion(); }));
    // Other settings, and a value that is not a boolean, change nothing.
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1U);
    portal.announce(kGroup, QStringLiteral("gtk-theme"), false);
    // deliverPending pushes any queued messages through to the client before the check.
    deliverPending(portal.connection(), QDBusConnection(QStringLiteral("client")));
    EXPECT_FALSE(preference.reduceMotion());
    portal.announce(kGroup, kKey, false);
    ASSERT_TRUE(runEventsUntil([&] { return preference.reduceMotion(); }));
    portal.announce(kGroup, kKey, QStringLiteral("no"));
    ASSERT_TRUE(runEventsUntil([&] { return !preference.reduceMotion(); }));
    // Only the four real flips were signalled. The ignored announcements added no entries.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ReduceMotionTest, OlderPortalAnswersThroughRead) {
    PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    FakePortal portal(bus, false);
    portal.set(kGroup, kKey, false);
    PortalMotionPreference preference(bus.connect(QStringLiteral("client")));
    // A portal built with false still yields the setting, so the first value arrives even without
    // a change announcement.
    EXPECT_TRUE(runEventsUntil([&] { return preference.reduceMotion(); }));
}

TEST_F(ReduceMotionTest, WithoutAPortalMotionStaysOn) {
    PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    PortalMotionPreference preference(bus.connect(QStringLiteral("client")));
    // With no portal on the bus, the questions are answered here, and the preference keeps motion
    // on.
    answerPortalQuestions(QDBusConnection(QStringLiteral("client")));
    EXPECT_FALSE(preference.reduceMotion());
}

TEST_F(ReduceMotionTest, TheEnvironmentForcesItOn) {
    // With "1" set, reduceMotion is true from construction, stays true after an announcement that
    // animations are enabled, and is true even on a connection that is not connected.
    qputenv("ORLAVO_REDUCE_MOTION", "1");
    PrivateSessionBus bus;
    if (bus.running()) {
        FakePortal portal(bus, true);
        PortalMotionPreference preference(bus.connect(QStringLiteral("client")));
        EXPECT_TRUE(preference.reduceMotion());
        portal.announce(kGroup, kKey, true);
        deliverPending(portal.connection(), QDBusConnection(QStringLiteral("client")));
        EXPECT_TRUE(preference.reduceMotion());
    }
    PortalMotionPreference offline(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_TRUE(offline.reduceMotion());
    qputenv("ORLAVO_REDUCE_MOTION", "0");
    // Only the variable's value decides the override; "0" does not force it.
    EXPECT_FALSE(MotionPreference::forcedByEnvironment());
}

TEST_F(ReduceMotionTest, TheSharedPreferenceCanBeStoodIn) {
    FixedMotionPreference fixed(true);
    // The shared preference is replaced by a fixed one, and Motion::reduceMotion follows it as its
    // value is set.
    Motion::usePreference(&fixed);
    EXPECT_TRUE(Motion::reduceMotion());
    EXPECT_EQ(&Motion::preference(), &fixed);
    fixed.set(false);
    EXPECT_FALSE(Motion::reduceMotion());
    // Passing nullptr puts back a preference other than the fixed one.
    Motion::usePreference(nullptr);
    EXPECT_NE(&Motion::preference(), &fixed);
}
