#pragma once

#include <chrono>
#include <thread>

namespace orlavo::test {

// How long a test waits for something it expects. Generous on purpose: a machine busy with other work
// delays a step by seconds, and a wait whose condition holds ends at once.
inline constexpr std::chrono::milliseconds kPatience{30'000};

// Runs `step` until `done` holds or `limit` passes; whether `done` held.
template <typename Done, typename Step>
bool pollUntil(Done&& done, Step&& step, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        step();
    }
    return true;
}

// Checks `done` every few milliseconds, for work of other threads or other programs.
template <typename Done> bool waitUntil(Done&& done, std::chrono::milliseconds limit = kPatience) {
    return pollUntil(
        done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }, limit);
}

} // namespace orlavo::test
