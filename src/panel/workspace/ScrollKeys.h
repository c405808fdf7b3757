#pragma once

#include <functional>

#include <QObject>

namespace orlavo::workspace {

class Slide;

// Scroll keys pressed in the panel's window move a column taller than the panel, before a focused
// button takes the arrows for moving the focus.
class ScrollKeys : public QObject {
  public:
    ScrollKeys(Slide* slide, std::function<bool()> expanded, QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Slide* slide_;
    std::function<bool()> expanded_;
};

} // namespace orlavo::workspace
