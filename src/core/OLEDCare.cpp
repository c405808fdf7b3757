#include "core/OLEDCare.h"

namespace orlavo::OLEDCare {

namespace {

// The origin, then the points around it; (1, -1) is left out.
constexpr Offset kDrift[8] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};

} // namespace

std::optional<Level> Level::fromRawValue(int raw) {
    switch (raw) {
    case awake:
    case dim:
    case rest:
        return Level(static_cast<Value>(raw));
    default:
        return std::nullopt;
    }
}

double Level::contentOpacity() const {
    switch (value_) {
    case awake:
        return 1.0;
    case dim:
        return 0.45;
    case rest:
        return 0.18;
    }
    return 1.0;
}

Level level(double idle, bool active) {
    if (idle >= restAfter && !active) {
        return Level::rest;
    }
    if (idle >= dimAfter) {
        return Level::dim;
    }
    return Level::awake;
}

Offset shift(std::int64_t tick) {
    // The three lowest bits, so -1 lands on the last row rather than off the table.
    return kDrift[static_cast<std::uint64_t>(tick) & 7U];
}

} // namespace orlavo::OLEDCare
