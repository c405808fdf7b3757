#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

namespace orlavo {

// One stored setting: the key it is saved under and the value it has while the key holds nothing
// of its kind. Loading, the model's first values and the settings window all read it from here.
template <typename T> struct Setting {
    std::string_view key;
    T initial;
};

// A number and the range it accepts, which also bounds the settings window's control for it.
template <> struct Setting<double> {
    // What a stored infinity counts as: the nearest end of the range, or no number at all.
    enum class Infinity { nearestEnd, noNumber };

    std::string_view key;
    double initial = 0;
    double minimum = 0;
    double maximum = 0;
    Infinity infinity = Infinity::nearestEnd;

    // What a value found in the store, or given to a control, counts as: held to the range, and
    // the minimum when it is no number. At or below the minimum, negative zero too, it is the
    // minimum itself, so the stored form never turns into "-0".
    double accepted(double value) const {
        if (std::isinf(value) && infinity == Infinity::noNumber) {
            return minimum;
        }
        if (!(value > minimum)) {
            return minimum;
        }
        return std::min(value, maximum);
    }
};

} // namespace orlavo
