/*
 * A focus countdown kept as plain state: each operation is given the current time, and start,
 * pause, resume, stop and reconcile move it between idle, running, paused and completed. While
 * running it holds a deadline; while paused it holds the seconds left, so a pause stops no clock.
 * Lengths are checked against the time horizon before any is added to a time point. The state
 * round-trips through JSON, with the deadline counted from the 2001 reference date.
 */
#include "core/FocusClock.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/JsonValue.h"

namespace orlavo {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970, the stored deadline's origin.
constexpr double kReferenceDateEpochSeconds = 978'307'200.0;

// A countdown longer than the time horizon can't be placed on the clock without overflowing it.
bool isCountdownLength(double seconds) {
    // Also rejects NaN, infinities, zero and negative lengths.
    return std::isfinite(seconds) && seconds > 0 && seconds <= kTimeHorizonSeconds;
}

TimePoint after(TimePoint now, double seconds) {
    return now + std::chrono::duration_cast<TimePoint::duration>(Seconds(seconds));
}

// A member that may be missing or null; anything but a number makes the whole value unreadable.
bool readOptionalNumber(const nlohmann::json& object, std::string_view key, std::optional<double>& out) {
    // Missing or null clears out and succeeds; any other value must be a number.
    const nlohmann::json* member = jsonMember(object, key);
    if (!member || member->is_null()) {
        out.reset();
        return true;
    }
    out = jsonNumber(*member);
    return out.has_value();
}

} // namespace

std::optional<FocusClock::Phase> FocusClock::Phase::fromRawValue(std::string_view raw) {
    for (const Value value : {idle, running, paused, completed}) {
        if (Phase(value).rawValue() == raw) {
            return Phase(value);
        }
    }
    return std::nullopt;
}

std::string_view FocusClock::Phase::rawValue() const {
    switch (value_) {
    case idle:
        return "idle";
    case running:
        return "running";
    case paused:
        return "paused";
    case completed:
        return "completed";
    }
    return "idle";
}

// Idle and completed report pausedSeconds, which their transitions leave at 0.
double FocusClock::remaining(TimePoint now) const {
    if (phase != Phase::running) {
        return pausedSeconds;
    }
    if (!deadline) {
        return 0;
    }
    // A deadline already passed gives 0, not a negative time.
    return std::max(0.0, std::chrono::duration_cast<Seconds>(*deadline - now).count());
}

double FocusClock::progress(TimePoint now) const {
    switch (phase) {
    case Phase::idle:
        return 0;
    case Phase::completed:
        return 1;
    case Phase::running:
    case Phase::paused:
        break;
    }
    // A missing or non-positive total gives 0 instead of dividing by it.
    if (!total || !(*total > 0)) {
        return 0;
    }
    // Total 1500 with 600 left gives 1 - 600 / 1500 = 0.6.
    return std::clamp(1 - remaining(now) / *total, 0.0, 1.0);
}

void FocusClock::start(double seconds, TimePoint now) {
    if (!isCountdownLength(seconds)) {
        return;
    }
    // Starting from pause keeps the first run's total, so progress still measures the whole run.
    if (phase != Phase::paused) {
        total = seconds;
    }
    deadline = after(now, seconds);
    pausedSeconds = 0;
    phase = Phase::running;
}

void FocusClock::reconcile(TimePoint now) {
    // Completes only a running clock whose time left has reached 0.
    if (phase != Phase::running || remaining(now) != 0) {
        return;
    }
    phase = Phase::completed;
    deadline.reset();
    pausedSeconds = 0;
    total.reset();
}

void FocusClock::pause(TimePoint now) {
    // Reconciling first completes a run whose deadline has passed instead of pausing it with 0
    // left.
    reconcile(now);
    if (phase != Phase::running) {
        return;
    }
    pausedSeconds = remaining(now);
    deadline.reset();
    phase = Phase::paused;
}

void FocusClock::resume(TimePoint now) {
    // A paused clock with no valid time left stays paused.
    if (phase != Phase::paused || !isCountdownLength(pausedSeconds)) {
        return;
    }
    deadline = after(now, pausedSeconds);
    pausedSeconds = 0;
    phase = Phase::running;
}

void FocusClock::stop() {
    *this = FocusClock{};
}

// seconds is read only by start.
void FocusClock::press(Action action, double seconds, TimePoint now) {
    switch (action) {
    case Action::start:
        start(seconds, now);
        return;
    case Action::pause:
        pause(now);
        return;
    case Action::resume:
        resume(now);
        return;
    case Action::stop:
        stop();
        return;
    }
}

std::string FocusClock::json() const {
    nlohmann::json object = {{"phase", phase.rawValue()}, {"pausedSeconds", pausedSeconds}};
    if (deadline) {
        // Seconds relative to 2001-01-01 00:00:00 UTC, as the stored form needs.
        object["deadline"] = epochSeconds(*deadline) - kReferenceDateEpochSeconds;
    }
    if (total) {
        object["total"] = *total;
    }
    return object.dump();
}

std::optional<FocusClock> FocusClock::fromJson(std::string_view bytes, TimePoint now) {
    const auto root = parseJsonDocument(bytes);
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json* phaseMember = jsonMember(*root, "phase");
    const nlohmann::json* pausedMember = jsonMember(*root, "pausedSeconds");
    // phase must be text and pausedSeconds present; either missing rejects the whole value.
    if (!phaseMember || !phaseMember->is_string() || !pausedMember) {
        return std::nullopt;
    }
    const auto phase = Phase::fromRawValue(phaseMember->get_ref<const std::string&>());
    const auto pausedSeconds = jsonNumber(*pausedMember);
    if (!phase || !pausedSeconds) {
        return std::nullopt;
    }
    FocusClock clock;
    clock.phase = *phase;
    clock.pausedSeconds = *pausedSeconds;
    std::optional<double> deadline;
    // deadline and total may each be missing or null; any other non-number rejects the value.
    if (!readOptionalNumber(*root, "deadline", deadline) ||
        !readOptionalNumber(*root, "total", clock.total)) {
        return std::nullopt;
    }
    if (deadline) {
        // A deadline that cannot be placed relative to now rejects the whole value.
        clock.deadline = timeFromEpochSeconds(*deadline + kReferenceDateEpochSeconds, now);
        if (!clock.deadline) {
            return std::nullopt;
        }
    }
    return clock;
}

} // namespace orlavo
