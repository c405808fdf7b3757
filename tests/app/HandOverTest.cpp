/*
 * Tests both sides of HandOver. exitStatus turns a SingleInstance claim into a decision: whether
 * the launch goes on, or ends with a given status and a message on the error stream. serve ties a
 * serving instance to an AppDelegate so that later claims act on that delegate and its model. Two
 * MemoryInstance objects that share one registry and key play the running copy and the later
 * launch inside this process.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <QWidget>

#include "app/AppDelegate.h"
#include "app/CommandLineOptions.h"
#include "app/HandOver.h"
#include "model/AppModelFakes.h"
#include "platform/MemoryInstance.h"

namespace orlavo {
namespace {

using Outcome = SingleInstance::Claim::Outcome;

TEST(HandOver, ALaterLaunchEndsWithItsHandOver) {
    // Flat cases, the claim made in the loop: GCC 12 at -O3 takes a string inside a nested
    // aggregate of an initializer list for uninitialised.
    struct Case {
        Outcome outcome;
        const char* reason;
        std::optional<int> status;
        const char* errors;
    };
    // serving and alone both give nullopt, so the launch carries on, but alone also writes a
    // warning with the reason in parentheses. handedOver exits 0 silently. failed exits 1 and puts
    // the reason after "but".
    const Case cases[] = {
        {Outcome::serving, "", std::nullopt, ""},
        {Outcome::alone, "no folder", std::nullopt,
         "Orlavo: can't tell whether Orlavo already runs here (no folder); starting anyway.\n"},
        {Outcome::handedOver, "", 0, ""},
        {Outcome::failed, "the running copy did not answer within 5 s", 1,
         "Orlavo: Orlavo already runs here, but the running copy did not answer within 5 s.\n"},
    };
    for (const Case& test : cases) {
        SingleInstance::Claim claim;
        claim.outcome = test.outcome;
        claim.reason = test.reason;
        std::ostringstream errors;
        EXPECT_EQ(HandOver::exitStatus(claim, errors), test.status) << test.reason;
        EXPECT_EQ(errors.str(), test.errors);
    }
}

TEST(HandOver, LaterLaunchesActOnTheRunningCopy) {
    test::ModelHarness harness;
    AppModel& model = harness.make();
    AppDelegate::Parts parts;
    parts.trayIcon = false;
    AppDelegate delegate(model, std::move(parts));
    // The delegate is launched with default options before it is served, so hand-overs act on a
    // running delegate.
    delegate.launch({});

    const auto registry = std::make_shared<MemoryInstance::Registry>();
    MemoryInstance running(registry, "d_3a0");
    // The first claim on the empty registry becomes the serving side, which serve then connects to
    // the delegate.
    ASSERT_EQ(running.claim({}).outcome, Outcome::serving);
    HandOver::serve(running, delegate);

    MemoryInstance later(registry, "d_3a0");
    // Refused hand-overs come back to the later launch as failed and change nothing: the model
    // stays collapsed and no settings window exists.
    EXPECT_EQ(later.claim({"--demo"}).outcome, Outcome::failed) << "no launch sends it";
    EXPECT_EQ(later.claim({"--shelf=relative"}).outcome, Outcome::failed);
    EXPECT_FALSE(model.expanded());
    EXPECT_EQ(delegate.settings(), nullptr);

    // A handed-over settings request creates the settings window, shows it and selects the "about"
    // tab in the model.
    EXPECT_EQ(later.claim({"--settings=about"}).outcome, Outcome::handedOver);
    ASSERT_NE(delegate.settings(), nullptr);
    EXPECT_TRUE(delegate.settings()->isVisible());
    EXPECT_EQ(model.settingsTab(), "about");

    // An empty hand-over, the one a plain later launch sends, expands the model.
    EXPECT_EQ(later.claim({}).outcome, Outcome::handedOver);
    EXPECT_TRUE(model.expanded()) << "a plain launch opens the workspace";
}

} // namespace
} // namespace orlavo
