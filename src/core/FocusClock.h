#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Time.h"

namespace orlavo {

// The focus timer's whole state. It runs no timer of its own: every operation takes the current
// time, and the owner calls reconcile on its own tick to notice the end of a run.
struct FocusClock {
    class Phase {
      public:
        enum Value : int { idle, running, paused, completed };

        constexpr Phase(Value value) : value_(value) {}
        static std::optional<Phase> fromRawValue(std::string_view raw);

        std::string_view rawValue() const;
        // Compares and switches as its case.
        constexpr operator Value() const { return value_; }

      private:
        Value value_;
    };

    Phase phase = Phase::idle;
    // Present only while running.
    std::optional<TimePoint> deadline;
    // Time left while paused; 0 otherwise.
    double pausedSeconds = 0;
    // Length of the current run, for the progress ring.
    std::optional<double> total;

    double remaining(TimePoint now) const;
    // Share of the run done, 0 to 1.
    double progress(TimePoint now) const;

    void start(double seconds, TimePoint now);
    void reconcile(TimePoint now);
    void pause(TimePoint now);
    void resume(TimePoint now);
    void stop();

    // The focus buttons of the panel and the settings window.
    enum class Action { start, pause, resume, stop };
    // Start runs `seconds`; the others take the clock's own time left.
    void press(Action action, double seconds, TimePoint now);

    // The stored form: "deadline" counts seconds from 2001-01-01 00:00:00 UTC.
    std::string json() const;
    // Nothing when "phase" or "pausedSeconds" is missing or wrong, or a time lies beyond the
    // horizon from now; the caller then keeps its default clock.
    static std::optional<FocusClock> fromJson(std::string_view bytes, TimePoint now);

    friend bool operator==(const FocusClock&, const FocusClock&) = default;
};

} // namespace orlavo
