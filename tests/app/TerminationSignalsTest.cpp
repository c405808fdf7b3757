#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/TerminationSignals.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;

void earlierHandler(int) {
    earlierHandlerRan = 1;
}

// The pipes this process has open, by descriptor.
std::map<int, std::string> openPipes() {
    std::map<int, std::string> pipes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with("pipe:")) {
            pipes[std::stoi(entry.path().filename().string())] = target;
        }
    }
    return pipes;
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

// A handler that began on another thread just before the object went still writes afterwards: the
// pipe it writes into must still be the object's, not a file that took its descriptor since.
TEST(TerminationSignals, AHandlerStillRunningWhenTheObjectGoesWritesIntoNoOtherFile) {
    test::ensureWidgetApplication();
    const auto earlier = std::signal(SIGHUP, earlierHandler);
    void (*lateHandler)(int) = nullptr;
    std::map<int, std::string> pipesWhileHeld;
    {
        const TerminationSignals signals_([](int) {});
        ASSERT_TRUE(signals_.active());
        struct sigaction installed {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &installed), 0);
        lateHandler = installed.sa_handler;
        pipesWhileHeld = openPipes();
    }
    EXPECT_EQ(openPipes(), pipesWhileHeld) << "the pipe's descriptors were freed for other files";

    int other[2];
    ASSERT_EQ(::pipe2(other, O_CLOEXEC | O_NONBLOCK), 0);
    lateHandler(SIGHUP);
    char byte = 0;
    EXPECT_EQ(::read(other[0], &byte, 1), -1) << "the late handler wrote into a pipe of someone else";
    ::close(other[0]);
    ::close(other[1]);

    // What it wrote belongs to the object that went: the next one reports only its own signals.
    std::vector<int> received;
    const TerminationSignals next([&](int signal) { received.push_back(signal); });
    ASSERT_TRUE(next.active());
    std::raise(SIGTERM);
    ASSERT_TRUE(test::runEventsUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<int>{SIGTERM});
    std::signal(SIGHUP, earlier);
}
