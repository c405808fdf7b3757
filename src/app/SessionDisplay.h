#pragma once

#include <optional>
#include <string>

namespace orlavo {

// Each argument below is an environment variable's value, or null when it is unset.

// The Qt platform to force before Qt starts: xcb in a Wayland session with X11 at hand, since
// Wayland lets no program place its own window; nothing when the user chose one or X11 runs.
std::optional<std::string> forcedQtPlatform(const char* qtPlatform, const char* sessionType,
                                            const char* waylandDisplay, const char* display);

// The display the panel shows on, which one running copy serves: $DISPLAY without its screen
// number on X11, $WAYLAND_DISPLAY on Wayland, empty for a platform without one (offscreen).
// `qtPlatform` is the platform Qt starts with, after `forcedQtPlatform`.
std::string sessionDisplay(const char* qtPlatform, const char* waylandDisplay, const char* display);

// Whether the platform Qt starts with has a display to connect to: X11 needs $DISPLAY, Qt's own
// choice $DISPLAY or $WAYLAND_DISPLAY; a platform without a display server (offscreen) always has one.
// Without, Qt would abort with advice that doesn't fit (over SSH, say).
bool displayFound(const char* qtPlatform, const char* waylandDisplay, const char* display);

} // namespace orlavo
