#pragma once

#include "panel/workspace/Themed.h"

namespace orlavo::workspace {

// The thin bar beside a scrolling column: the part of the column in view, shown only while it
// scrolls.
class ScrollBar : public Themed {
  public:
    static constexpr double kWidth = 5;
    static constexpr double kInset = 4;
    static constexpr double kLeast = 24;

    explicit ScrollBar(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orlavo::workspace
