#pragma once

#include <functional>

#include <QWidget>

namespace orlavo {

// The settings window: a fixed 560 × 500 window with a title bar and close and minimise buttons,
// hosting the settings view. Closing it only hides it, so it keeps its place for the next opening.
class SettingsWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr QSize kSize{560, 500};

    SettingsWindow(const QString& title, QWidget* content);

    // Shows it, on top and with the keyboard, restored when it was minimised.
    void present();
    // Called once the window is on screen after each present(): the moment a window manager
    // that prevents focus stealing can be asked to raise it.
    std::function<void()> onPresented;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool presenting_ = false;
};

} // namespace orlavo
