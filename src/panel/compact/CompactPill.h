#pragma once

#include <QWidget>

#include "model/AppModel.h"
#include "panel/compact/CompactPillContent.h"

namespace orlavo {

class BatteryGlyph;
class IconButton;
class MicDot;

// The pill's row: mark, title, then the count, the limit, the microphone, the battery, the focus run
// and the open button. The pill is as wide as this row wants; where the screen gives less, the
// title gives way first, then the limit's reset.
class CompactPill : public QWidget {
    Q_OBJECT

  public:
    explicit CompactPill(AppModel& model, QWidget* parent = nullptr);
    const CompactPillContent& content() const { return content_; }
    QWidget* agents() const { return agents_; }
    QWidget* limit() const { return limit_; }
    QWidget* focus() const { return focus_; }
    BatteryGlyph* battery() const { return battery_; }
    MicDot* micDot() const { return mic_; }
    IconButton* openButton() const { return button_; }
    void rebuild();
    // The pieces' natural widths, which the model sizes the pill from.
    CompactPillContent::Widths widths() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();
    void report();

    AppModel& model_;
    CompactPillContent content_;
    bool built_ = false;
    QWidget* mark_ = nullptr;
    QWidget* title_ = nullptr;
    QWidget* agents_ = nullptr;
    QWidget* limit_ = nullptr;
    QWidget* focus_ = nullptr;
    BatteryGlyph* battery_ = nullptr;
    MicDot* mic_ = nullptr;
    IconButton* button_ = nullptr;
};

} // namespace orlavo
