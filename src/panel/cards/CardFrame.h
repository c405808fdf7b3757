#pragma once

#include <QWidget>

#include "panel/controls/CachedDrawing.h"

namespace orlavo {

// A card that paints the theme's tile card behind its children and follows the view context.
class CardFrame : public QWidget {
    Q_OBJECT

  public:
    CardFrame(double radius, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double radius_;
    CachedDrawing card_;
};

} // namespace orlavo
