#pragma once

#include <QWidget>

#include "model/AppModel.h"
#include "panel/compact/CompactIslandContent.h"

namespace orlavo {

class BatteryGlyph;
class IconButton;
class MicDot;
class Pulse;

// The collapsed island's content: the mark and the status on the left, the indicators and the open
// button on the right, kept apart by at least the minimum gap.
class CompactIsland : public QWidget {
    Q_OBJECT

  public:
    explicit CompactIsland(AppModel& model, QWidget* parent = nullptr);
    const CompactIslandContent& content() const { return content_; }
    QWidget* status() const { return status_; }
    QWidget* focus() const { return focus_; }
    BatteryGlyph* battery() const { return battery_; }
    MicDot* micDot() const { return mic_; }
    IconButton* openButton() const { return button_; }
    // The status's motion: the attention dot's pulse or the waveform's effect.
    const Pulse* pulse() const;
    // Rebuilds from the model; the current time is read for a meeting in progress.
    void rebuild();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();

    AppModel& model_;
    CompactIslandContent content_;
    bool built_ = false;
    QWidget* status_ = nullptr;
    QWidget* focus_ = nullptr;
    BatteryGlyph* battery_ = nullptr;
    MicDot* mic_ = nullptr;
    IconButton* button_ = nullptr;
};

} // namespace orlavo
