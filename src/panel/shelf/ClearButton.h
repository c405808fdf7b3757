#pragma once

#include <QAbstractButton>

namespace orlavo::shelf {

// The shelf's "Clear": text only, no chrome, with room around the text for the keyboard's ring.
class ClearButton : public QAbstractButton {
  public:
    explicit ClearButton(QWidget* parent);
    // The text alone.
    QSize textSize() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orlavo::shelf
