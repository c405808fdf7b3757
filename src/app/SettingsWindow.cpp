/*
 * Builds a fixed-size top-level window around a content widget and brings it forward on request.
 * It calls onPresented once the window is really exposed: present() calls it at once when the
 * window was already on screen. Otherwise present() sets presenting_, and the filter on the native
 * window calls it at the next Expose.
 */
#include "app/SettingsWindow.h"

#include <QExposeEvent>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWindow>

#include "panel/controls/LeafMark.h"

namespace orlavo {

namespace {

// The leaf mark at the sizes window managers and task switchers ask for.
QIcon leafIcon() {
    QIcon icon;
    // Each size adds its own pixmap, so the icon can pick the nearest one instead of scaling a
    // single image.
    for (const int pixels : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(leafMarkImage(pixels)));
    }
    return icon;
}

} // namespace

SettingsWindow::SettingsWindow(const QString& title, QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
    setWindowTitle(title);
    setWindowIcon(leafIcon());
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
        layout->addWidget(content);
    }
}

void SettingsWindow::present() {
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    // Read before show(), because after it isVisible() is already true while exposure comes later
    // from the window system.
    const bool shown = isVisible() && windowHandle() != nullptr && windowHandle()->isExposed();
    // Closing destroys the native window, and with it the filter: set it up again before showing.
    winId();
    windowHandle()->installEventFilter(this);
    show();
    raise();
    activateWindow();
    if (shown) {
        if (onPresented) {
            onPresented();
        }
    } else {
        presenting_ = true;
    }
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    // isExposed() skips Expose events that report the window leaving view. Clearing presenting_
    // makes the callback fire once for each present().
    if (presenting_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        presenting_ = false;
        if (onPresented) {
            onPresented();
        }
    }
    // Returning false lets the window handle every event as usual.
    return false;
}

} // namespace orlavo
