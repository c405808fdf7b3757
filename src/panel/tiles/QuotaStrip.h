/*
 * Declares the limits strip: its content, the shaped header, one set of shaped texts per row, the
 * revision that keys the card cache, and the cache itself.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "core/PanelTheme.h"
#include "panel/controls/CachedDrawing.h"
#include "panel/controls/TextRun.h"
#include "panel/tiles/ModelTile.h"
#include "panel/tiles/QuotaStripContent.h"

class QPainter;

namespace orlavo {

// Every live limit window of the tracked tools, one row each.
class QuotaStrip : public tiles::ModelTile {
  public:
    explicit QuotaStrip(AppModel& model, QWidget* parent = nullptr);
    const QuotaStripContent& content() const { return content_; }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QuotaStripContent content_;
    TextRun header_;
    // There is one per content row, and rebuild keeps the count equal to content_.rows.
    struct Row {
        TextRun name;
        TextRun share;
        TextRun reset;
    };
    void drawRows(QPainter& painter, Appearance appearance, PanelTheme theme);

    std::vector<Row> rows_;
    // Raised on each real rebuild; it is part of the painted card's cache key.
    std::size_t revision_ = 0;
    CachedDrawing card_;
};

} // namespace orlavo
