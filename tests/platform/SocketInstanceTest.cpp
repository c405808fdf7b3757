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

    InstanceSocket::Located located() const {
        return InstanceSocket::locate(folder_.path().c_str(), ::geteuid(), "d_3a0");
    }

    // A later launch claiming from a thread while this thread's event loop serves, as another
    // process would.
    std::future<SingleInstance::Claim> laterLaunch(std::vector<std::string> arguments) {
        return std::async(std::launch::async, [place = located(), arguments] {
            SocketInstance later(place, 10s);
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
    SocketInstance running(located());
    ASSERT_EQ(running.claim(tooLong).outcome, Outcome::serving);
    int calls = 0;
    running.setOnRequest([&](const std::vector<std::string>&) { return ++calls > 0; });
    EXPECT_EQ(served(laterLaunch(tooLong)).outcome, Outcome::failed);
    EXPECT_EQ(calls, 0);
}

// A connection that sends nothing holds no one up, and goes after the time-out.
TEST_F(SocketInstanceTest, ASilentConnectionHoldsNoOneUp) {
    SocketInstance running(located(), 300ms);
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
    SocketInstance instance(InstanceSocket::Located{std::nullopt, "no folder"});
    const SingleInstance::Claim claim = instance.claim({});
    EXPECT_EQ(claim.outcome, Outcome::alone);
    EXPECT_EQ(claim.reason, "no folder");
}

} // namespace
} // namespace orlavo
