#pragma once

#include <QEasingCurve>

namespace orlavo {
class MotionPreference;
}

namespace orlavo::Motion {

// The panel's spring: response 0.34 s, damping fraction 0.82, as an easing curve over
// springDuration() milliseconds.
QEasingCurve spring();
int springDuration();
// An ease-in-out curve and an ease-out curve, for fades and press feedback.
QEasingCurve easeInOut();
QEasingCurve easeOut();
// How long the pointer may be away before a hover-opened panel closes, in milliseconds.
inline constexpr int kHoverCollapseDelay = 450;
// Press feedback of the buttons, in milliseconds.
inline constexpr int kPressDuration = 120;
// A fade that stands in for motion (the content column under reduce motion), ease-in-out.
inline constexpr int kFadeDuration = 350;
// OLED care: dimming level and pixel-shift changes, ease-in-out, in milliseconds.
inline constexpr int kCareLevelDuration = 1200;
inline constexpr int kCareShiftDuration = 2000;

// The desktop's reduce-motion preference (GNOME's animations setting read through the desktop
// portal, where there is one); the environment variable ORLAVO_REDUCE_MOTION=1 forces it on for
// tests and benches. Read once and then followed.
bool reduceMotion();
// The preference behind reduceMotion(), to follow its changes. The first call creates the
// desktop's (needs the application object); a test may put a double in its place, owned by the
// caller, and null goes back to the desktop's.
MotionPreference& preference();
void usePreference(MotionPreference* preference);

} // namespace orlavo::Motion
