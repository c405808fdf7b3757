/*
 * Declares the meeting card widget, which keeps the built content, three text runs, the cached
 * card and the one button built for the current content.
 */
#pragma once

#include "panel/controls/CachedDrawing.h"
#include "panel/controls/TextRun.h"
#include "panel/tiles/MeetingTileContent.h"
#include "panel/tiles/ModelTile.h"

class QAbstractButton;

namespace orlavo {

// The next meeting of today, or what keeps it from showing.
class MeetingTile : public tiles::ModelTile {
  public:
    explicit MeetingTile(AppModel& model, QWidget* parent = nullptr);
    const MeetingTileContent& content() const { return content_; }
    QAbstractButton* button() const { return button_; }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void act();

    MeetingTileContent content_;
    TextRun caption_;
    TextRun headline_;
    TextRun detail_;
    // Null when the content asks for no button; otherwise created with this tile as its parent.
    QAbstractButton* button_ = nullptr;
    CachedDrawing card_;
};

} // namespace orlavo
