#pragma once

#include <memory>

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

#include "platform/Desktop.h"

struct xcb_connection_t;

namespace orlavo {

// The desktop on X11, through the application's own xcb connection. It follows the root window's
// property changes (the active window, the stacking order, the work area) and the active window's
// state through Qt's native event filter: no polling.
class X11Desktop final : public Desktop, public QAbstractNativeEventFilter {
  public:
    // Nothing when the application does not run on X11.
    static std::unique_ptr<X11Desktop> create();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    void keepOutOfLists(QWindow& window) override;
    void keepOnTop(QWindow* window) override;
    std::optional<WindowId> activeWindow() const override;
    void setOnActiveChange(std::function<void()> onChange) override { onActive_ = std::move(onChange); }
    void activate(WindowId window) override;
    std::optional<QRect> fullScreenWindow() const override { return fullScreen_; }
    void setOnFullScreenChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    bool compositing() const override;
    std::optional<QRect> workArea() const override { return workArea_; }
    void setOnWorkAreaChange(std::function<void()> onChange) override { onWorkArea_ = std::move(onChange); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    struct Atoms {
        std::uint32_t activeWindow = 0;
        std::uint32_t wmState = 0;
        std::uint32_t fullScreen = 0;
        std::uint32_t skipTaskbar = 0;
        std::uint32_t skipPager = 0;
        std::uint32_t sticky = 0;
        std::uint32_t wmDesktop = 0;
        std::uint32_t stacking = 0;
        std::uint32_t compositor = 0;
        std::uint32_t workArea = 0;
        std::uint32_t currentDesktop = 0;
    };

    X11Desktop(xcb_connection_t* connection, std::uint32_t root, int screenNumber);
    void follow(std::uint32_t window);
    void refresh();
    void readWorkArea();
    void raise() const;
    bool ours(std::uint32_t window) const;

    xcb_connection_t* connection_;
    std::uint32_t root_;
    Atoms atoms_;
    // The active window whose state changes we receive, and the event mask it had before.
    std::uint32_t watched_ = 0;
    std::uint32_t watchedMask_ = 0;
    std::optional<QRect> fullScreen_;
    std::function<void()> onChange_;
    std::function<void()> onActive_;
    std::optional<QRect> workArea_;
    std::function<void()> onWorkArea_;
    QPointer<QWindow> onTop_;
};

} // namespace orlavo
