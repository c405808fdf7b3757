#pragma once

#include <QFont>
#include <QSize>
#include <QSizeF>
#include <QStaticText>

#include "panel/workspace/Themed.h"

namespace orlavo::workspace {

// The footer: the lock symbol, decorative, then "Local by design", both in the tertiary style.
class FooterMark : public Themed {
  public:
    explicit FooterMark(QWidget* parent);
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr double kLockSize = 9;
    static constexpr double kSpacing = 6;
    QFont font_;
    QStaticText text_;
    QSizeF lock_;
    QSize hint_;
};

} // namespace orlavo::workspace
