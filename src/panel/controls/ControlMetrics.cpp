/*
 * Pure functions that turn a press amount, a size or a progress into drawing numbers, using linear
 * blends and clamps and nothing else.
 */
#include "panel/controls/ControlMetrics.h"

#include <algorithm>
#include <cmath>

namespace orlavo {

namespace ControlMetrics {

namespace {

double mix(double from, double to, double amount) {
    return from + (to - from) * amount;
}

} // namespace

PressLook prominent(double pressed) {
    // Example: at half press the scale is 0.985, shadow opacity 0.19, blur 4 and offset 2; the
    // fill stays fully opaque.
    return {mix(1, 0.97, pressed), mix(0.28, 0.1, pressed), mix(6, 2, pressed), mix(3, 1, pressed), 1};
}

PressLook soft(double pressed) {
    return {mix(1, 0.97, pressed), 0, 0, 0, mix(0.09, 0.16, pressed)};
}

double iconGlyphSize(double size) {
    return 0.46 * size;
}

double leafBorderWidth(double size) {
    return std::max(size / 64, 0.5);
}

double ringProgress(double progress) {
    if (std::isnan(progress)) {
        // NaN fails every comparison, so the min and max below would pass it through unchanged.
        return 0.001;
    }
    return std::max(std::min(progress, 1.0), 0.001);
}

RingArc ringArc(double progress) {
    // Starts at 90 degrees, twelve o'clock; a negative span runs clockwise, so progress 0.25 gives
    // −90 and ends at three o'clock.
    return {90, -360 * ringProgress(progress)};
}

} // namespace ControlMetrics

} // namespace orlavo
