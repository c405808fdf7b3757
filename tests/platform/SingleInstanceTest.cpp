/*
 * Checks how a single-instance claim behaves. SingleInstance's static helpers turn a display into
 * one bus-name element and limit the arguments a later launch may hand over. MemoryInstance plays
 * out claims through a shared Registry, where copies with the same element contend: the first
 * claim serves, and a later one hands its arguments to the server's handler. The later claim fails
 * when no handler is set or when the handler returns false, and destroying the serving copy frees
 * the element.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/MemoryInstance.h"

namespace orlavo {
namespace {

// The rules the bus daemon applies to a well-known name.
bool validBusName(const std::string& name) {
    // Rejects names that can never split into valid elements, since a leading or trailing dot
    // leaves an empty element at the edge.
    if (name.empty() || name.size() > 255 || name.front() == '.' || name.back() == '.') {
        return false;
    }
    std::size_t elements = 0;
    std::size_t start = 0;
    // Walks the elements between dots. The last one ends where find returns npos, clamped to the
    // size, and start then moves one past the size to stop the loop; org.orlavo.Orlavo.d counts
    // four elements.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('.', start), name.size());
        const std::string element = name.substr(start, end - start);
        // An element must be non-empty and must not start with a digit, which is why every
        // expected element begins with d, even the one for the empty display.
        if (element.empty() || (element.front() >= '0' && element.front() <= '9')) {
            return false;
        }
        for (const char c : element) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '_' || c == '-';
            if (!allowed) {
                return false;
            }
        }
        ++elements;
        start = end + 1;
    }
    // A single element such as d on its own is not a bus name.
    return elements >= 2;
}

TEST(SingleInstance, EachDisplayHasAValidNameOfItsOwn) {
    struct Case {
        std::string display;
        std::string element;
    };
    const std::vector<Case> cases = {
        {":0", "d_3a0"},
        {":10", "d_3a10"},
        {"localhost:10", "dlocalhost_3a10"},
        {"wayland-0", "dwayland_2d0"},
        {"_0", "d_5f0"},
        {"", "d"},
        {"/run/user/1000/wayland-0", "d_2frun_2fuser_2f1000_2fwayland_2d0"},
        {"é", "d_c3_a9"},
        {std::string("a\0b", 3), "da_00b"},
    };
    std::vector<std::string> names;
    for (const Case& test : cases) {
        EXPECT_EQ(SingleInstance::displayElement(test.display), test.element) << test.display;
        const std::string name = SingleInstance::busName(test.display);
        EXPECT_EQ(name, "org.orlavo.Orlavo." + test.element);
        EXPECT_TRUE(validBusName(name)) << name;
        names.push_back(name);
    }
    // Sorting puts equal names side by side, so adjacent_find reaching the end means every display
    // got a name of its own.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two displays, one name";
}

TEST(SingleInstance, LimitsTheRequestItTakes) {
    EXPECT_TRUE(SingleInstance::withinLimits({}));
    EXPECT_TRUE(
        SingleInstance::withinLimits(std::vector<std::string>(SingleInstance::kMaxArguments, "--expanded")));
    EXPECT_FALSE(SingleInstance::withinLimits(
        std::vector<std::string>(SingleInstance::kMaxArguments + 1, "--expanded")));
    EXPECT_TRUE(SingleInstance::withinLimits({std::string(SingleInstance::kMaxRequestBytes, 'a')}));
    // Each string fits within kMaxRequestBytes on its own, so this rejection shows the limit
    // counts the arguments together.
    EXPECT_FALSE(SingleInstance::withinLimits({std::string(SingleInstance::kMaxRequestBytes / 2 + 1, 'a'),
                                               std::string(SingleInstance::kMaxRequestBytes / 2, 'a')}));
    EXPECT_EQ(SingleInstance::unanswered(std::chrono::seconds(5)),
              "the running copy did not answer within 5 s");
    EXPECT_EQ(SingleInstance::unanswered(std::chrono::milliseconds(200)),
              "the running copy did not answer within 200 ms");
}

TEST(MemoryInstance, TheFirstServesAndLaterOnesReachItsHandler) {
    const auto registry = std::make_shared<MemoryInstance::Registry>();
    MemoryInstance first(registry, "d_3a0");
    MemoryInstance other(registry, "d_3a1");
    MemoryInstance second(registry, "d_3a0");
    EXPECT_EQ(first.claim({}).outcome, SingleInstance::Claim::Outcome::serving);
    EXPECT_EQ(other.claim({}).outcome, SingleInstance::Claim::Outcome::serving) << "another display";
    // This copy has the same element as first, so it contends with it, and with no handler set the
    // request cannot be handed over.
    EXPECT_EQ(second.claim({"--expanded"}).outcome, SingleInstance::Claim::Outcome::failed)
        << "no handler yet";

    std::vector<std::vector<std::string>> received;
    first.setOnRequest([&](const std::vector<std::string>& arguments) {
        received.push_back(arguments);
        return arguments.empty() || arguments.front() != "--refused";
    });
    EXPECT_EQ(second.claim({"--expanded"}).outcome, SingleInstance::Claim::Outcome::handedOver);
    // The handler's return value decides the outcome: false refuses the hand-over, yet the
    // arguments still reached the handler, as received shows.
    EXPECT_EQ(second.claim({"--refused"}).outcome, SingleInstance::Claim::Outcome::failed);
    EXPECT_EQ(received, (std::vector<std::vector<std::string>>{{"--expanded"}, {"--refused"}}));
}

TEST(MemoryInstance, ThePlaceIsFreeOnceTheServingCopyIsGone) {
    const auto registry = std::make_shared<MemoryInstance::Registry>();
    {
        MemoryInstance first(registry, "d");
        // first is destroyed at the end of this block, which frees element d in the registry.
        ASSERT_EQ(first.claim({}).outcome, SingleInstance::Claim::Outcome::serving);
    }
    MemoryInstance next(registry, "d");
    EXPECT_EQ(next.claim({}).outcome, SingleInstance::Claim::Outcome::serving);
}

} // namespace
} // namespace orlavo
