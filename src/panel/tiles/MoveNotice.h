#pragma once

#include <QWidget>

#include "panel/controls/CachedDrawing.h"
#include "panel/controls/TextRun.h"
#include "panel/tiles/MoveNoticeContent.h"

namespace orlavo {

// Asks to install the application rather than run it from where it was downloaded.
class MoveNotice : public QWidget {
  public:
    explicit MoveNotice(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MoveNoticeContent content_;
    TextRun text_;
    CachedDrawing card_;
};

} // namespace orlavo
