// The join-link search over invitation text: long notes (pasted agendas, HTML bodies) are read
// on every refresh of the meetings monitor.
#include <benchmark/benchmark.h>

#include <string>

#include "core/MeetingLinkDetector.h"

namespace {

// About `kilobytes` of invitation prose with non-meeting links, the Teams link at the very end.
std::string invitation(int kilobytes) {
    const std::string paragraph =
        "Agenda: review https://docs.example.com/q3-plan?tab=1, then questions (see wiki.example.org/faq). "
        "Contact team@example.com or call +1 555 0100.\xC2\xA0"
        "Bring notes.\n";
    std::string text;
    while (text.size() < static_cast<std::size_t>(kilobytes) * 1024) {
        text += paragraph;
    }
    return text + "Join: <https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0>";
}

void detectInNotes(benchmark::State& state) {
    const std::string notes = invitation(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto link = orlavo::MeetingLinkDetector::detect({std::nullopt, "Room 4", notes});
        benchmark::DoNotOptimize(link);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(notes.size()));
}

} // namespace

// One endless token: a link followed by a long run of closing brackets and dots.
void detectInOneLongToken(benchmark::State& state) {
    std::string notes = "https://zoom.us/j/1";
    for (std::int64_t i = 0; i < state.range(0) * 512; ++i) {
        notes += ").";
    }
    for (auto _ : state) {
        auto link = orlavo::MeetingLinkDetector::detect({notes});
        benchmark::DoNotOptimize(link);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(notes.size()));
}

BENCHMARK(detectInNotes)->Arg(1)->Arg(64)->Arg(1024);
BENCHMARK(detectInOneLongToken)->Arg(1)->Arg(1024);

BENCHMARK_MAIN();
