#pragma once

#include <QRectF>
#include <QWidget>

#include "core/PanelTheme.h"

class QPainter;

namespace orlavo {

// A ring filled clockwise from the top to `progress` (limited to 0.001...1), inside the largest
// square centred in the rectangle (the stroke stays inside it; the glow may reach past it).
void paintProgressRing(QPainter& painter, const QRectF& rect, double progress, double lineWidth,
                       Appearance appearance);

class ProgressRing : public QWidget {
    Q_OBJECT

  public:
    ProgressRing(double lineWidth, QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double lineWidth_;
    double progress_ = 0;
};

} // namespace orlavo
