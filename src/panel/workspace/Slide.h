#pragma once

#include <QWidget>

class QTimer;

namespace orlavo::workspace {

class ScrollBar;

// Holds the content column below the header. It slides the column down from its top edge as the
// panel opens, and scrolls it when the column is taller than the room the panel has (a screen lower
// than the content): by wheel, touchpad and keys, showing a thin bar only while it scrolls.
class Slide : public QWidget {
  public:
    // One line of a wheel's notch or an arrow key, as Qt's own scroll areas step.
    static constexpr double kLine = 20;
    static constexpr int kBarShown = 900;
    // Room kept around a control scrolled into view for the focus.
    static constexpr double kFocusMargin = 8;

    explicit Slide(QWidget* parent);

    void setContent(QWidget* content);
    void setOffset(double offset);
    double scroll() const { return scroll_; }
    // How far the column can scroll: what of it lies below the room.
    double scrollRange() const;
    // Scrolls to `to`, kept within the range; the bar shows for a moment when the column moved.
    bool scrollTo(double to, bool showBar = true);
    // Arrows, page keys, Home and End; false for other keys and while nothing needs scrolling.
    bool scrollKey(int key);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Scrolls just enough to show a control of the column that took the focus outside the room;
    // one taller than the room shows its top. A click focuses what is under the pointer: nothing to do.
    void showFocused(QWidget* widget);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // Wrapped texts are as tall as the width they get: the column's height for its width.
    int columnHeight() const;
    void place();

    QWidget* content_ = nullptr;
    ScrollBar* bar_;
    QTimer* barTimer_;
    double offset_ = 0;
    double scroll_ = 0;
};

} // namespace orlavo::workspace
