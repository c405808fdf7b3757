#pragma once

#include <vector>

#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

namespace orlavo::test {

// The rectangles a widget is asked to repaint, once installed as its event filter.
class PaintLog : public QObject {
  public:
    std::vector<QRect> rects;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        return false;
    }
};

#ifdef ORLAVO_SCREENSHOTS
// A picture of a view for the person checking the look, in the build's screenshot folder.
inline void saveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(ORLAVO_SCREENSHOTS));
    widget.grab().save(QStringLiteral(ORLAVO_SCREENSHOTS "/") + QLatin1String(name) + QStringLiteral(".png"));
}
#endif

} // namespace orlavo::test
