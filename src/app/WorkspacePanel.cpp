#include "app/WorkspacePanel.h"

#include <ctime>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QWindow>

namespace orlavo {

WorkspacePanel::WorkspacePanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
    // Both only count when set before the native window exists.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    applyFlags();
    winId();
    // Mouse presses reach the window before any widget inside it.
    windowHandle()->installEventFilter(this);
}

void WorkspacePanel::applyFlags() {
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
    if (bypassesWindowManager()) {
        flags |= Qt::X11BypassWindowManagerHint;
    }
    if (!acceptsFocus_) {
        flags |= Qt::WindowDoesNotAcceptFocus;
    }
    if (QWindow* window = windowHandle()) {
        // Straight to the native window: QWidget::setWindowFlags would hide and rebuild it.
        window->setFlags(flags);
        overrideWindowFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void WorkspacePanel::setContent(QWidget* content) {
    content_ = content;
    if (content_ != nullptr) {
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
    }
}

void WorkspacePanel::setIsland(bool island) {
    setForm(island, aboveFullScreen_);
}

void WorkspacePanel::setAboveFullScreen(bool above) {
    setForm(island_, above);
}

void WorkspacePanel::setForm(bool island, bool aboveFullScreen) {
    const bool bypassed = bypassesWindowManager();
    if (bypassed == (island || aboveFullScreen)) {
        island_ = island;
        aboveFullScreen_ = aboveFullScreen;
        return;
    }
    const bool shown = isVisible();
    if (shown) {
        hide();
    }
    island_ = island;
    aboveFullScreen_ = aboveFullScreen;
    if (!bypassed) {
        // The window manager may still hold the window it managed when it is mapped again, and keep
        // managing it: a new native window is left alone from the start.
        destroy();
        winId();
        windowHandle()->installEventFilter(this);
    }
    applyFlags();
    if (shown) {
        show();
    }
}

void WorkspacePanel::setAcceptsFocus(bool accepts) {
    if (accepts == acceptsFocus_) {
        return;
    }
    acceptsFocus_ = accepts;
    setAttribute(Qt::WA_X11DoNotAcceptFocus, !accepts);
    applyFlags();
}

void WorkspacePanel::setShape(std::function<QPainterPath()> shape) {
    shape_ = std::move(shape);
    applyShape();
}

void WorkspacePanel::applyShape() {
    const QPainterPath shape = shape_ ? shape_() : QPainterPath();
    if (shape.isEmpty()) {
        clearMask();
    } else {
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void WorkspacePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onCancel) {
            onCancel();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkspacePanel::resizeEvent(QResizeEvent* event) {
    if (content_ != nullptr) {
        content_->setGeometry(rect());
    }
    if (shape_) {
        applyShape();
    }
    QWidget::resizeEvent(event);
}

void WorkspacePanel::paintEvent(QPaintEvent*) {
    // Nothing of its own to paint: the content draws the surface.
    if (!firstPaintFile_.isEmpty()) {
        // Queued, so the stamp follows the frame reaching the window system.
        QMetaObject::invokeMethod(this, &WorkspacePanel::writeFirstPaint, Qt::QueuedConnection);
    }
}

// Qt sends the show event before it maps the window.
void WorkspacePanel::showEvent(QShowEvent* event) {
    if (onShow) {
        onShow();
    }
    QWidget::showEvent(event);
}

void WorkspacePanel::writeFirstPaint() {
    if (firstPaintFile_.isEmpty()) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    QSaveFile file(firstPaintFile_);
    firstPaintFile_.clear();
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(nanoseconds));
        file.commit();
    }
}

void WorkspacePanel::contextMenuEvent(QContextMenuEvent* event) {
    if (menu_) {
        menu_->popup(event->globalPos());
    }
    event->accept();
}

// The widget under the pointer, then each of its parents, may take the offer with a menu of its
// own (a shelf item does); the panel's menu opens when none does.
void WorkspacePanel::offerMenu(QPoint at, QPoint global, Qt::KeyboardModifiers modifiers) {
    QWidget* target = childAt(at);
    if (target == nullptr) {
        target = this;
    }
    QContextMenuEvent offer(QContextMenuEvent::Mouse, target->mapFrom(this, at), global, modifiers);
    QCoreApplication::sendEvent(target, &offer);
}

bool WorkspacePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (event->type() == QEvent::MouseButtonPress) {
                offerMenu(mouse->position().toPoint(), mouse->globalPosition().toPoint(), mouse->modifiers());
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && onPress) {
            onPress();
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace orlavo
