#pragma once

#include <QAbstractButton>
#include <QFont>

#include "panel/controls/ColorRole.h"

namespace orlavo {

// A chrome-less text button in a colour role, dimmed while pressed, with room around its text for
// the keyboard's ring: "Clear" on the shelf, "Set budget" on the budget strip. Reached by Tab,
// pressed by Space or Return.
class TextButton : public QAbstractButton {
  public:
    TextButton(const QString& text, QFont font, ColorRole role, Qt::Alignment alignment, QWidget* parent);
    // The text alone.
    QSize textSize() const;
    QSize sizeHint() const override;
    // Where the button goes for its text to lie in `text`.
    static QRect around(const QRect& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    ColorRole role_;
    Qt::Alignment alignment_;
};

} // namespace orlavo
