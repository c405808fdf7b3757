#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QRect>

class QWindow;

namespace orlavo {

// The window system around the panel, as far as the panel needs it: keeping its window out of the
// lists, handing the keyboard back, knowing when the active window fills its screen and where the
// desktop's panels are.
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
    // Called each time the window manager reports another active window.
    virtual void setOnActiveChange(std::function<void()> onChange) = 0;
    // Asks the window manager to activate and raise the window as a pager would, which its
    // focus-stealing prevention lets through.
    virtual void activate(WindowId window) = 0;
    // The active window's frame in the desktop's coordinates while it is full screen.
    virtual std::optional<QRect> fullScreenWindow() const = 0;
    // Called each time fullScreenWindow() changes.
    virtual void setOnFullScreenChange(std::function<void()> onChange) = 0;
    // A compositor draws the screen, so translucent windows blend with what is below.
    virtual bool compositing() const = 0;
    // The part of the desktop that the window manager leaves free of panels and docks, in the
    // desktop's coordinates; nothing when no window manager says.
    virtual std::optional<QRect> workArea() const = 0;
    // Called each time workArea() changes.
    virtual void setOnWorkAreaChange(std::function<void()> onChange) = 0;
};

} // namespace orlavo
