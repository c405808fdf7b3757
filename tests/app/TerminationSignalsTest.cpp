#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include "app/TerminationSignals.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;

void earlierHandler(int) {
    earlierHandlerRan = 1;
}

} // namespace

TEST(TerminationSignals, EachArrivesOnTheMainThroughTheEventLoop) {
    test::ensureWidgetApplication();
    std::vector<int> received;
    std::vector<std::thread::id> threads;
    const TerminationSignals signals_([&](int signal) {
        received.push_back(signal);
        threads.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(signals_.active());
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(std::raise(signal), 0);
    }
    // The handler itself only wrote into the pipe.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(test::runEventsUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    for (const std::thread::id thread : threads) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

TEST(TerminationSignals, TheEarlierHandlerIsBackAfterwards) {
    test::ensureWidgetApplication();
    const auto earlier = std::signal(SIGHUP, earlierHandler);
    {
        int calls = 0;
        const TerminationSignals signals_([&](int) { ++calls; });
        std::raise(SIGHUP);
        ASSERT_TRUE(test::runEventsUntil([&] { return calls == 1; }));
        EXPECT_EQ(earlierHandlerRan, 0);
    }
    std::raise(SIGHUP);
    EXPECT_EQ(earlierHandlerRan, 1);
    std::signal(SIGHUP, earlier);
}
