// What every way of finding the running copy does alike, on a bus and in a folder of the test's own.
#include <gtest/gtest.h>

#include <future>

#include "platform/BusInstance.h"
#include "platform/SocketInstance.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

using namespace std::chrono_literals;
using Outcome = SingleInstance::Claim::Outcome;
using Make = std::function<std::unique_ptr<SingleInstance>()>;

class OnTheBus {
  public:
    bool ready() const { return bus_.running(); }
    // Made where it is called; each copy on a connection of its own, as each process has.
    Make copy(std::chrono::milliseconds timeout = SingleInstance::kAnswerTimeout) {
        return [bus = bus_.connect(QStringLiteral("copy") + QString::number(++copies_)), timeout] {
            return std::make_unique<BusInstance>(bus, SingleInstance::busName(":0"), timeout);
        };
    }

  private:
    test::PrivateSessionBus bus_;
    int copies_ = 0;
};

class InAFolder {
  public:
    bool ready() const { return true; }
    Make copy(std::chrono::milliseconds timeout = SingleInstance::kAnswerTimeout) {
        return [runtime = folder_.path().string(), timeout] {
            return std::make_unique<SocketInstance>(InstanceSocket::Folders{.runtimeDir = runtime}, "d_3a0",
                                                    timeout);
        };
    }

  private:
    test::TemporaryFolder folder_;
};

template <typename Backend> class RunningCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureWidgetApplication();
        if (!backend_.ready()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    // The running copy, serving.
    std::unique_ptr<SingleInstance> running() {
        std::unique_ptr<SingleInstance> copy = backend_.copy()();
        EXPECT_EQ(copy->claim({"--expanded"}).outcome, Outcome::serving);
        return copy;
    }

    // A later launch claiming from a thread while this thread's event loop serves, as another
    // process would.
    std::future<SingleInstance::Claim> laterLaunch(std::vector<std::string> arguments) {
        return std::async(std::launch::async,
                          [make = backend_.copy(10s), arguments] { return make()->claim(arguments); });
    }

    static bool ready(const std::future<SingleInstance::Claim>& claim) {
        return claim.wait_for(0s) == std::future_status::ready;
    }

    SingleInstance::Claim served(std::future<SingleInstance::Claim> claim) {
        EXPECT_TRUE(test::runEventsUntil([&] { return ready(claim); }));
        return ready(claim) ? claim.get() : SingleInstance::Claim{};
    }

    Backend backend_;
};

// Without a name generator: CTest names each test by its type, "<…::OnTheBus>", and reads no other
// name of a typed test.
using Backends = ::testing::Types<OnTheBus, InAFolder>;
TYPED_TEST_SUITE(RunningCopyTest, Backends);

TYPED_TEST(RunningCopyTest, TheFirstServesAndTakesLaterLaunches) {
    const auto running = this->running();
    std::vector<std::vector<std::string>> received;
    running->setOnRequest([&](const std::vector<std::string>& arguments) {
        received.push_back(arguments);
        return true;
    });
    // Arguments are bytes, as file names are.
    const std::vector<std::string> arguments = {"--shelf=/tmp/caf\xe9,/tmp/b", "--settings=about"};
    EXPECT_EQ(this->served(this->laterLaunch(arguments)).outcome, Outcome::handedOver);
    EXPECT_EQ(this->served(this->laterLaunch({})).outcome, Outcome::handedOver);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{arguments, {}}));
}

TYPED_TEST(RunningCopyTest, LaterLaunchesWaitUntilTheRunningCopyCanTakeThem) {
    const auto running = this->running();
    auto claim = this->laterLaunch({"--expanded"});
    test::runEventsFor(200);
    EXPECT_FALSE(this->ready(claim)) << "answered before there was a handler";
    std::vector<std::string> received;
    running->setOnRequest([&](const std::vector<std::string>& arguments) {
        received = arguments;
        return true;
    });
    EXPECT_EQ(this->served(std::move(claim)).outcome, Outcome::handedOver);
    EXPECT_EQ(received, std::vector<std::string>{"--expanded"});
}

// The running copy busy on its main thread, here held up by the launch's own wait.
TYPED_TEST(RunningCopyTest, StopsWaitingForACopyThatDoesNotAnswer) {
    const auto running = this->running();
    running->setOnRequest([](const std::vector<std::string>&) { return true; });
    const SingleInstance::Claim claim = this->backend_.copy(200ms)()->claim({"--expanded"});
    EXPECT_EQ(claim.outcome, Outcome::failed);
    EXPECT_EQ(claim.reason, SingleInstance::unanswered(200ms));
}

TYPED_TEST(RunningCopyTest, RefusedLaunchesFail) {
    const auto running = this->running();
    int calls = 0;
    running->setOnRequest([&](const std::vector<std::string>&) {
        ++calls;
        return false;
    });
    const SingleInstance::Claim claim = this->served(this->laterLaunch({"--demo"}));
    EXPECT_EQ(claim.outcome, Outcome::failed);
    EXPECT_NE(claim.reason.find("refused"), std::string::npos) << claim.reason;
    EXPECT_EQ(calls, 1);

    const SingleInstance::Claim tooMany = this->served(
        this->laterLaunch(std::vector<std::string>(SingleInstance::kMaxArguments + 1, "--expanded")));
    EXPECT_EQ(tooMany.outcome, Outcome::failed);
    EXPECT_EQ(calls, 1) << "beyond the limits, the handler never sees it";
}

TYPED_TEST(RunningCopyTest, ThePlaceIsFreeOnceTheRunningCopyIsGone) {
    this->running().reset();
    EXPECT_EQ(this->backend_.copy()()->claim({}).outcome, Outcome::serving);
}

} // namespace
} // namespace orlavo
