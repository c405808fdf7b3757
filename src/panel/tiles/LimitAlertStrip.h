/*
 * Declares the strip widget for the most urgent limit window, which keeps its built content, the
 * two text runs it draws and the cached card drawing.
 */
#pragma once

#include <optional>

#include <QString>

#include "panel/controls/CachedDrawing.h"
#include "panel/controls/TextRun.h"
#include "panel/tiles/ModelTile.h"
#include "panel/tiles/QuotaStripContent.h"

namespace orlavo {

// The warning strip of the most urgent limit window; empty without one.
class LimitAlertStrip : public tiles::ModelTile {
  public:
    explicit LimitAlertStrip(AppModel& model, QWidget* parent = nullptr);
    const std::optional<LimitAlertStripContent>& content() const { return content_; }
    QString shownHeadline() const { return headline_.shown(); }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<LimitAlertStripContent> content_;
    TextRun headline_;
    TextRun reset_;
    // Set by the first rebuild so that an empty first content still counts as a change.
    bool built_ = false;
    CachedDrawing card_;
};

} // namespace orlavo
