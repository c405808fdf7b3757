#pragma once

#include <QEvent>
#include <QMetaType>

#include "core/PanelTheme.h"

class QWidget;

namespace orlavo {

// What every view inside the panel or the settings window draws with, handed down the widget
// tree from the view that sets it: the nearest ancestor's context counts, and a tree in which none
// is set reads the default (midnight, light).
struct ViewContext {
    PanelTheme theme = PanelTheme::midnight;
    Appearance appearance = Appearance::light;

    friend bool operator==(const ViewContext&, const ViewContext&) = default;

    static ViewContext of(const QWidget* widget);
    // Sets it on the widget for the widget and everything inside, then tells each of them with a
    // changedEvent() and repaints them.
    static void set(QWidget* widget, const ViewContext& context);
    static QEvent::Type changedEvent();
};

} // namespace orlavo

Q_DECLARE_METATYPE(orlavo::ViewContext)
