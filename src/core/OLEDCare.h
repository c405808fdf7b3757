#pragma once

#include <cstdint>
#include <optional>

namespace orlavo {

// Dimming, resting and pixel drift of the idle panel, for OLED displays.
namespace OLEDCare {

class Level {
  public:
    enum Value : int { awake = 0, dim = 1, rest = 2 };

    constexpr Level(Value value) : value_(value) {}
    static std::optional<Level> fromRawValue(int raw);

    constexpr int rawValue() const { return value_; }
    double contentOpacity() const;
    // Compares and switches as its case.
    constexpr operator Value() const { return value_; }

  private:
    Value value_;
};

inline constexpr double dimAfter = 120;
inline constexpr double restAfter = 600;

struct Offset {
    int x = 0;
    int y = 0;

    friend bool operator==(const Offset&, const Offset&) = default;
};

// idle: seconds since the last interaction; active: a focus run is counting down, which holds
// the panel at dim at most.
Level level(double idle, bool active);

// The drift step for a tick count; negative counts wrap as well.
Offset shift(std::int64_t tick);

} // namespace OLEDCare

} // namespace orlavo
