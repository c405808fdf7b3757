#pragma once

#include <vector>

#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/WidgetApplication.h"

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

// Every rectangle lies inside the area.
inline void expectWithin(const std::vector<QRect>& rects, QRect area, const char* what) {
    for (const QRect& rect : rects) {
        EXPECT_TRUE(area.contains(rect))
            << what << ": " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
}

// What a widget repaints over a window of one second of running events.
inline std::vector<QRect> paintsOverASecond(QWidget& widget) {
    PaintLog log;
    widget.installEventFilter(&log);
    runEventsFor(1000);
    widget.removeEventFilter(&log);
    return log.rects;
}

// Something that moves, over that window: a few frames, at most 15 (and one the window caught at
// its start), each inside its area.
inline void expectFramesWithin(QWidget& widget, QRect area, const char* what) {
    const std::vector<QRect> frames = paintsOverASecond(widget);
    EXPECT_GE(frames.size(), 3U) << what;
    EXPECT_LE(frames.size(), 16U) << what;
    expectWithin(frames, area, what);
}

#ifdef ORLAVO_SCREENSHOTS
// A picture of a view for the person checking the look, in the build's screenshot folder.
inline void saveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(ORLAVO_SCREENSHOTS));
    widget.grab().save(QStringLiteral(ORLAVO_SCREENSHOTS "/") + QLatin1String(name) + QStringLiteral(".png"));
}
#endif

} // namespace orlavo::test
