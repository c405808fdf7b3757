#include <gtest/gtest.h>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SocketInstance.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

using namespace std::chrono_literals;
using Outcome = SingleInstance::Claim::Outcome;

bool ready(const std::future<SingleInstance::Claim>& claim) {
    return claim.wait_for(0s) == std::future_status::ready;
}

class SocketInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureWidgetApplication(); }

    InstanceSocket::Folders folders() const { return {.runtimeDir = folder_.path().string()}; }

    // A later launch claiming from a thread while this thread's event loop serves, as another
    // process would.
    std::future<SingleInstance::Claim> laterLaunch(std::vector<std::string> arguments) {
        return std::async(std::launch::async, [folders = folders(), arguments] {
            SocketInstance later(folders, "d_3a0", 10s);
            return later.claim(arguments);
        });
    }

    SingleInstance::Claim served(std::future<SingleInstance::Claim> claim) {
        EXPECT_TRUE(test::runEventsUntil([&] { return ready(claim); }));
        return ready(claim) ? claim.get() : SingleInstance::Claim{};
    }

    test::TemporaryFolder folder_;
};

// Options beyond the limits start a first copy all the same, but are not handed over.
TEST_F(SocketInstanceTest, SendsNothingBeyondTheLimits) {
    const std::vector<std::string> tooLong = {std::string(SingleInstance::kMaxRequestBytes + 1, 'a')};
    SocketInstance running(folders(), "d_3a0");
    ASSERT_EQ(running.claim(tooLong).outcome, Outcome::serving);
    int calls = 0;
    running.setOnRequest([&](const std::vector<std::string>&) { return ++calls > 0; });
    EXPECT_EQ(served(laterLaunch(tooLong)).outcome, Outcome::failed);
    EXPECT_EQ(calls, 0);
}

// A connection that sends nothing holds no one up, and goes after the time-out.
TEST_F(SocketInstanceTest, ASilentConnectionHoldsNoOneUp) {
    SocketInstance running(folders(), "d_3a0", 300ms);
    ASSERT_EQ(running.claim({}).outcome, Outcome::serving);
    int calls = 0;
    running.setOnRequest([&](const std::vector<std::string>&) {
        ++calls;
        return true;
    });
    const InstanceSocket::Descriptor silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder_ / "orlavo-d_3a0.socket").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(silent.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(served(laterLaunch({"--expanded"})).outcome, Outcome::handedOver);
    EXPECT_EQ(calls, 1);
    char byte = 0;
    EXPECT_TRUE(test::runEventsUntil([&] { return ::recv(silent.get(), &byte, 1, MSG_DONTWAIT) == 0; }))
        << "the silent connection is dropped";
}

TEST_F(SocketInstanceTest, WithoutAPlaceNothingTells) {
    const std::filesystem::path taken = folder_ / ("orlavo-" + std::to_string(::geteuid()));
    test::writeFile(taken, "");
    SocketInstance instance({.temporary = folder_.path()}, "d_3a0");
    const SingleInstance::Claim claim = instance.claim({});
    EXPECT_EQ(claim.outcome, Outcome::alone);
    EXPECT_EQ(claim.reason, taken.string() + " is not a folder");
}

// A copy started without a runtime folder listens in the temporary one, and one whose temporary
// folder someone else took in the cache folder: a launch finds either, whatever its own
// environment, and hands over instead of listening beside it.
TEST_F(SocketInstanceTest, ALaunchFindsACopyStartedWithAnotherEnvironment) {
    const std::filesystem::path runtime = folder_ / "runtime";
    const std::filesystem::path temporary = folder_ / "tmp";
    const std::filesystem::path otherTemporary = folder_ / "other-tmp";
    for (const auto& made : {runtime, temporary, otherTemporary}) {
        ::mkdir(made.c_str(), 0700);
    }
    // Here a file stands where the folder of its own would go.
    test::writeFile(otherTemporary / ("orlavo-" + std::to_string(::geteuid())), "");
    const std::filesystem::path cache = folder_ / "cache";
    struct Case {
        const char* name;
        InstanceSocket::Folders running;
        InstanceSocket::Folders later;
    };
    const std::vector<Case> cases = {
        {"started without a runtime folder, launched with one",
         {.temporary = temporary},
         {.runtimeDir = runtime.string(), .temporary = temporary}},
        {"the temporary folder taken, launched with a runtime folder",
         {.cacheHome = cache, .temporary = otherTemporary},
         {.runtimeDir = runtime.string(), .cacheHome = cache, .temporary = otherTemporary}},
    };
    for (const Case& test : cases) {
        SocketInstance running(test.running, "d_3a0");
        ASSERT_EQ(running.claim({}).outcome, Outcome::serving) << test.name;
        std::vector<std::string> received;
        running.setOnRequest([&](const std::vector<std::string>& arguments) {
            received = arguments;
            return true;
        });
        auto claim = std::async(std::launch::async, [folders = test.later] {
            SocketInstance later(folders, "d_3a0", 10s);
            return later.claim({"--expanded"});
        });
        EXPECT_EQ(served(std::move(claim)).outcome, Outcome::handedOver) << test.name;
        EXPECT_EQ(received, std::vector<std::string>{"--expanded"}) << test.name;
    }
}

} // namespace
} // namespace orlavo
