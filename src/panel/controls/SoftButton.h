#pragma once

#include <QAbstractButton>

#include "panel/controls/CachedDrawing.h"
#include "panel/controls/Theme.h"

class QVariantAnimation;

namespace orlavo {

// A secondary action in a tint: the label in the tint on a faint capsule of it. Ringed while it has
// the keyboard; in the panel reached by Tab alone, pressed by Space or Return.
class SoftButton : public QAbstractButton {
    Q_OBJECT

  public:
    SoftButton(const QString& text, AdaptiveColor tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setTint(AdaptiveColor tint);
    double pressAmount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    AdaptiveColor tint_;
    QVariantAnimation* press_ = nullptr;
    CachedDrawing capsule_;
};

} // namespace orlavo
