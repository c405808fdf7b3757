#pragma once

#include <memory>
#include <vector>

#include "platform/Desktop.h"
#include "platform/SleepWatcher.h"

namespace orlavo::test {

// A desktop the test drives: which window is active, whether it is full screen, whether a
// compositor runs, where its panels leave room; and what was asked of it.
class FakeDesktop final : public Desktop {
  public:
    struct State {
        std::optional<WindowId> active;
        std::optional<QRect> fullScreen;
        bool compositing = true;
        std::vector<WindowId> activated;
        int keptOutOfLists = 0;
        QWindow* onTop = nullptr;
        std::function<void()> onChange;

        std::optional<QRect> workArea;
        std::function<void()> onWorkArea;
        std::function<void()> onActive;

        // The active window becomes full screen (or stops being) and the desktop says so.
        void setFullScreen(std::optional<QRect> frame) {
            fullScreen = frame;
            if (onChange) {
                onChange();
            }
        }
        // Another window becomes active and the desktop says so.
        void setActive(std::optional<WindowId> window) {
            active = window;
            if (onActive) {
                onActive();
            }
        }
        // A panel or dock comes or goes and the desktop says so.
        void setWorkArea(std::optional<QRect> area) {
            workArea = area;
            if (onWorkArea) {
                onWorkArea();
            }
        }
    };

    explicit FakeDesktop(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void keepOutOfLists(QWindow&) override { ++state_->keptOutOfLists; }
    void keepOnTop(QWindow* window) override { state_->onTop = window; }
    std::optional<WindowId> activeWindow() const override { return state_->active; }
    void activate(WindowId window) override { state_->activated.push_back(window); }
    std::optional<QRect> fullScreenWindow() const override { return state_->fullScreen; }
    void setOnFullScreenChange(std::function<void()> onChange) override {
        state_->onChange = std::move(onChange);
    }
    bool compositing() const override { return state_->compositing; }
    void setOnActiveChange(std::function<void()> onChange) override {
        state_->onActive = std::move(onChange);
    }
    std::optional<QRect> workArea() const override { return state_->workArea; }
    void setOnWorkAreaChange(std::function<void()> onChange) override {
        state_->onWorkArea = std::move(onChange);
    }

  private:
    std::shared_ptr<State> state_;
};

// Wakes when the test says so.
class FakeSleepWatcher final : public SleepWatcher {
  public:
    explicit FakeSleepWatcher(std::shared_ptr<std::function<void()>> onWake) : onWake_(std::move(onWake)) {}
    void setOnWake(std::function<void()> onWake) override { *onWake_ = std::move(onWake); }

  private:
    std::shared_ptr<std::function<void()>> onWake_;
};

} // namespace orlavo::test
