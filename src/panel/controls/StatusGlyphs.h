#pragma once

#include <optional>
#include <string_view>

#include <QPointF>
#include <QStaticText>
#include <QWidget>

#include "core/BatteryState.h"
#include "core/PanelTheme.h"
#include "panel/controls/Controls.h"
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

// The microphone dot with its glow, centred at `center`.
void paintMicDot(QPainter& painter, const QPointF& center, const MicDotContent::Glow& glow,
                 Appearance appearance);

// The orange dot that says the microphone is in use. From its first showing its glow breathes for
// good, whatever the reduce-motion setting; the breath runs only while the dot is shown.
class MicDot : public QWidget {
    Q_OBJECT

  public:
    // Room around the dot for the glow at its widest.
    static constexpr double kGlowMargin = MicDotContent::kFull.radius;

    explicit MicDot(QWidget* parent = nullptr);
    bool pulse() const { return pulse_; }
    bool breathing() const;
    MicDotContent::Glow glow() const;
    const Pulse& breath() const { return *breath_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool pulse_ = false;
    Pulse* breath_ = nullptr;
};

// The amber dot of a waiting session, centred at `center`; `fade` is the pulse's current opacity.
// Painted by the row that holds it: it is decorative, the row's label says what it means.
void paintAttentionDot(QPainter& painter, const QPointF& center, const AttentionDotContent& content,
                       Appearance appearance, double fade = 1.0);
// The square the dot and its ring take around the centre, for the pulse to repaint.
QRectF attentionDotArea(const QPointF& center);

// A layered symbol with its variable-colour effect at a point of the cycle; still (all lit)
// when `phase` is none.
void paintSymbolEffect(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       const QColor& color, std::optional<double> phase,
                       Qt::Alignment alignment = Qt::AlignCenter);

} // namespace orlavo
