#pragma once

#include <QPointF>
#include <QWidget>

#include "core/PanelTheme.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/StatusGlyphContent.h"

class QPainter;

namespace orlavo {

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

} // namespace orlavo
