#pragma once

#include <functional>

#include <QWidget>

namespace orlavo::workspace {

// The header row; says when its layout was redone, as its height may have changed with it.
class Header : public QWidget {
  public:
    using QWidget::QWidget;
    std::function<void()> relaidOut;

  protected:
    bool event(QEvent* event) override;
};

} // namespace orlavo::workspace
