#pragma once

#include <QAbstractButton>

namespace orlavo {

// One segment of a segmented control: a rounded body in a faint fill, the chosen one filled with
// the window's accent under a white label; ringed while it has the keyboard, chosen by Space or
// Return as by a click.
class SegmentButton : public QAbstractButton {
    Q_OBJECT

  public:
    // Room around the body for the keyboard's ring.
    static constexpr int kMargin = 3;
    static constexpr double kRadius = 6;

    explicit SegmentButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orlavo
