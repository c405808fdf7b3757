/*
 * Lets a column taller than this widget scroll vertically inside it. place() puts the column at
 * offset_ minus scroll_ and sizes the scroll thumb in proportion to the part in view. It runs
 * after every change of content, offset, scroll, size or the column's layout. Scrolling comes from
 * the wheel, from scrollKey and from focus moving to a control out of view, and scroll_ is kept
 * between 0 and scrollRange(). The thumb shows while scrolling and hides once the single-shot
 * timer runs out.
 */
#include "panel/workspace/Slide.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWheelEvent>

#include "panel/workspace/ScrollBar.h"

namespace orlavo::workspace {

Slide::Slide(QWidget* parent) : QWidget(parent), bar_(new ScrollBar(this)), barTimer_(new QTimer(this)) {
    bar_->hide();
    barTimer_->setSingleShot(true);
    barTimer_->setInterval(kBarShown);
    // Each scroll restarts the single-shot timer, so the thumb hides kBarShown after the last
    // scroll.
    connect(barTimer_, &QTimer::timeout, bar_, &QWidget::hide);
    // Tab can move the focus to a control in the cut-off part of the column.
    // Only a move from a control in view: not the window taking the focus back on activation,
    // nor the focus leaving a form that hides as the panel opens or closes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only focus leaving a visible control in this window counts, which leaves out the window
        // taking focus back on activation.
        if (old != nullptr && old->window() == window() && old->isVisible()) {
            showFocused(now);
        }
    });
}

void Slide::setContent(QWidget* content) {
    content_ = content;
    // The filter catches the column's LayoutRequest, so a change in its height re-places it.
    content_->installEventFilter(this);
    // Raising the bar keeps the thumb above the column, which is also a child of this widget.
    bar_->raise();
    place();
}

void Slide::setOffset(double offset) {
    offset_ = offset;
    place();
}

double Slide::scrollRange() const {
    return std::max(0.0, static_cast<double>(columnHeight() - height()));
}

bool Slide::scrollTo(double to, bool showBar) {
    // Clamping keeps the target inside the scroll range; an unchanged position returns false and
    // skips place() and the bar.
    const double kept = std::clamp(to, 0.0, scrollRange());
    if (kept == scroll_) {
        return false;
    }
    scroll_ = kept;
    place();
    if (showBar) {
        bar_->show();
        barTimer_->start();
    }
    return true;
}

bool Slide::scrollKey(int key) {
    const double line = kLine * QApplication::wheelScrollLines();
    // A page is the view height less two lines, but never less than one line.
    const double page = std::max(line, height() - 2 * kLine);
    double to = scroll_;
    switch (key) {
    case Qt::Key_Up:
        to -= line;
        break;
    case Qt::Key_Down:
        to += line;
        break;
    case Qt::Key_PageUp:
        to -= page;
        break;
    case Qt::Key_PageDown:
        to += page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = scrollRange();
        break;
    default:
        return false;
    }
    // With nothing to scroll the key is reported as not handled, so it goes on to the focused
    // control.
    if (scrollRange() <= 0) {
        return false;
    }
    // A scroll key is consumed even when already at the end, so it does not also move the focus.
    scrollTo(to);
    return true;
}

QSize Slide::sizeHint() const {
    return content_ ? content_->sizeHint() : QSize();
}

void Slide::showFocused(QWidget* widget) {
    // Nothing scrolls while a mouse button is down, so clicking a control that is partly in view
    // does not jump the column.
    if (widget == nullptr || content_ == nullptr || !isVisible() || scrollRange() <= 0 ||
        QApplication::mouseButtons() != Qt::NoButton || !content_->isAncestorOf(widget)) {
        return;
    }
    // The margin is added above and below the control so it does not sit flush against the edge.
    const double top = widget->mapTo(content_, QPoint(0, 0)).y() - kFocusMargin;
    const double bottom = top + widget->height() + 2 * kFocusMargin;
    if (top < scroll_) {
        scrollTo(top);
    } else if (bottom > scroll_ + height()) {
        // Scrolling down shows the bottom but never past the top: with scroll 0, height 200, top
        // 180 and bottom 240 the column goes to min(180, 40), which is 40.
        scrollTo(std::min(top, bottom - height()));
    }
}

void Slide::resizeEvent(QResizeEvent*) {
    place();
}

bool Slide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    // Returning false lets the column handle its own layout request as usual.
    return false;
}

void Slide::wheelEvent(QWheelEvent* event) {
    if (scrollRange() <= 0) {
        event->ignore();
        return;
    }
    // A touchpad reports pixels; a wheel reports eighths of a degree, 120 to a notch.
    const double delta = !event->pixelDelta().isNull()
                             ? event->pixelDelta().y()
                             : event->angleDelta().y() / 120.0 * kLine * QApplication::wheelScrollLines();
    // A positive delta means scrolling up; one wheel notch of 120 with three scroll lines moves 3
    // × kLine.
    scrollTo(scroll_ - delta);
    event->accept();
}

int Slide::columnHeight() const {
    if (content_ == nullptr) {
        return 0;
    }
    // Height-for-width columns are measured at this widget's width; other columns use their size
    // hint.
    return content_->hasHeightForWidth() ? content_->heightForWidth(width()) : content_->sizeHint().height();
}

void Slide::place() {
    if (content_ == nullptr) {
        return;
    }
    const int column = columnHeight();
    // Re-clamping is needed because a resize or a shorter column can shrink the range below the
    // current scroll.
    scroll_ = std::clamp(scroll_, 0.0, scrollRange());
    content_->setGeometry(0, static_cast<int>(std::lround(offset_ - scroll_)), width(),
                          std::max(height(), column));
    if (column <= height()) {
        barTimer_->stop();
        bar_->hide();
        return;
    }
    const double track = height() - 2 * ScrollBar::kInset;
    // The thumb keeps the visible share of the track, never below kLeast: with height 400, column
    // 800 and inset 4, the track is 392 and the thumb 196.
    const double thumb = std::max(ScrollBar::kLeast, track * height() / column);
    // Scroll position maps across the free track: at the end, scroll 400, the top is 4 + 196 =
    // 200, so the thumb ends one inset from the bottom.
    const double top = ScrollBar::kInset + (track - thumb) * scroll_ / (column - height());
    bar_->setGeometry(QRectF(width() - ScrollBar::kInset - ScrollBar::kWidth, top, ScrollBar::kWidth, thumb)
                          .toAlignedRect());
}

} // namespace orlavo::workspace
