/*
 * Makes a frameless, transparent scroll area with no visible bars, where every wheel or touchpad
 * movement scrolls the row sideways.
 */
#include "panel/shelf/SideScroll.h"

#include <cstdlib>

#include <QScrollBar>
#include <QWheelEvent>

namespace orlavo::shelf {

SideScroll::SideScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The items take the keyboard, never the row that holds them.
    setFocusPolicy(Qt::NoFocus);
}

void SideScroll::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int delta = 0;
    if (!pixels.isNull()) {
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    } else {
        // Angle deltas are in eighths of a degree, so one mouse notch of 120 becomes 30 pixels;
        // the larger axis wins, so a vertical wheel drives the horizontal bar.
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 4;
    }
    QScrollBar* bar = horizontalScrollBar();
    // Subtracting means an upward or leftward turn (positive delta) moves the row left; the scroll
    // bar clamps the value to its range.
    bar->setValue(bar->value() - delta);
    event->accept();
}

} // namespace orlavo::shelf
