#pragma once

#include <QPointF>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include "core/BatteryState.h"
#include "core/PanelTheme.h"
#include "panel/StatusGlyphContent.h"

class QPainter;
class QVariantAnimation;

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
// good, whatever the reduce-motion setting; the animation runs only while the dot is shown.
class MicDot : public QWidget {
    Q_OBJECT

  public:
    // Room around the dot for the glow at its widest.
    static constexpr double kGlowMargin = MicDotContent::kFull.radius;

    explicit MicDot(QWidget* parent = nullptr);
    bool pulse() const { return pulse_; }
    bool breathing() const;
    MicDotContent::Glow glow() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    bool pulse_ = false;
    QVariantAnimation* breath_ = nullptr;
};

// The amber dot of a waiting session, centred at `center`; `fade` is the pulse's current opacity.
// Painted by the row that holds it: it is decorative, the row's label says what it means.
void paintAttentionDot(QPainter& painter, const QPointF& center, const AttentionDotContent& content,
                       Appearance appearance, double fade = 1.0);

// The attention dot's pulse for the widget that paints it: repaints the host while the host is
// shown and motion is allowed, and reads 1 otherwise.
class AttentionPulse : public QObject {
    Q_OBJECT

  public:
    explicit AttentionPulse(QWidget* host, bool reduceMotion);
    double fade() const;
    bool running() const;
    const AttentionDotContent& content() const { return content_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void follow();

    QPointer<QWidget> host_;
    AttentionDotContent content_;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace orlavo
