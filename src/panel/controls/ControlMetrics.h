#pragma once

namespace orlavo {

// The numbers the controls draw with, apart from the widgets so they can be checked without one.
namespace ControlMetrics {

// A capsule button's look at a point of its press feedback: 0 released, 1 pressed, in between
// while it animates.
struct PressLook {
    double scale = 1;
    double shadowOpacity = 0;
    double shadowBlur = 0;
    double shadowOffset = 0;
    double fillOpacity = 0;
};
PressLook prominent(double pressed);
PressLook soft(double pressed);

// The symbol of an icon button of a size, in points.
double iconGlyphSize(double size);
// The brand mark's border at a size: one grid unit, never thinner than half a point.
double leafBorderWidth(double size);
// Progress limited to at most 1, then to at least 0.001, so an empty ring still shows a dot; a
// value that is not a number counts as empty.
double ringProgress(double progress);
// The ring's arc in the painter's degrees (counter-clockwise from three o'clock): from twelve
// o'clock, clockwise.
struct RingArc {
    double startDegrees = 0;
    double spanDegrees = 0;
};
RingArc ringArc(double progress);

} // namespace ControlMetrics

} // namespace orlavo
