#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QRect>

class QWindow;

namespace orlavo {

// The window system around the panel, as far as the panel needs it: keeping its window out of the
// lists, handing the keyboard back, and knowing when the active window fills its screen.
class Desktop {
  public:
    using WindowId = std::uint32_t;

    virtual ~Desktop() = default;

    // Keeps the window out of task lists, pagers and window switchers and on every workspace. The
    // window manager forgets this when a window is unmapped, so it runs before each showing.
    virtual void keepOutOfLists(QWindow& window) = 0;
    // Keeps the window above every other, also above windows the window manager raises later;
    // nullptr stops it.
    virtual void keepOnTop(QWindow* window) = 0;
    // The window the window manager reports as active, if any.
    virtual std::optional<WindowId> activeWindow() const = 0;
    // Asks the window manager to activate and raise the window as a pager would, which its
    // focus-stealing prevention lets through.
    virtual void activate(WindowId window) = 0;
    // The active window's frame in the desktop's coordinates while it is full screen.
    virtual std::optional<QRect> fullScreenWindow() const = 0;
    // Called each time fullScreenWindow() changes.
    virtual void setOnFullScreenChange(std::function<void()> onChange) = 0;
    // A compositor draws the screen, so translucent windows blend with what is below.
    virtual bool compositing() const = 0;
};

} // namespace orlavo
