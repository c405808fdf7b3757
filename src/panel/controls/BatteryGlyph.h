#pragma once

#include <QPointF>
#include <QStaticText>
#include <QWidget>

#include "core/BatteryState.h"
#include "core/PanelTheme.h"
#include "panel/controls/StatusGlyphContent.h"

class QPainter;

namespace orlavo {

// The 25 × 11 battery drawing with its top-left corner at `topLeft`.
void paintBattery(QPainter& painter, const QPointF& topLeft, const BatteryGlyphContent& content,
                  Appearance appearance);

// The battery drawing and, when asked, its percentage; one spoken element.
class BatteryGlyph : public QWidget {
    Q_OBJECT

  public:
    BatteryGlyph(bool compact, bool showPercent, QWidget* parent = nullptr);
    // Repaints only when the reading changed.
    void setState(const BatteryState& state);
    void setShowPercent(bool showPercent);
    const BatteryGlyphContent& content() const { return content_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    BatteryState state_;
    bool compact_;
    bool showPercent_;
    BatteryGlyphContent content_;
    QStaticText percent_;
};

} // namespace orlavo
