/*
 * Helpers both compact forms share: turning std::string into QString, the Look of a focus
 * indicator (a circle in the dot's colour, then the countdown), the model's current time, centring
 * a widget in a row, and reading back what a Line last painted.
 */
#include "panel/compact/CompactLine.h"

#include "panel/compact/ShownText.h"

namespace orlavo::compact {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

Line::Look focusLook(const FocusIndicatorContent& focus, double size, RoleColor color) {
    Line::Look look;
    look.lead = Line::Lead::circle;
    look.leadColor = {focus.dot, 1};
    look.text = qt(focus.countdown);
    look.textColor = color;
    look.font = TextStyles::system(size, QFont::Medium);
    look.accessibleName = qt(focus.accessibleName);
    return look;
}

TimePoint systemNow(const AppModel& model) {
    return model.currentTime();
}

// Places a widget at x, `width` wide, at its own height centred in a row `rowHeight` high.
void placeCentred(QWidget* widget, double x, double width, double rowHeight) {
    const int height = widget->sizeHint().height();
    widget->setGeometry(static_cast<int>(std::lround(x)),
                        static_cast<int>(std::lround((rowHeight - height) / 2)),
                        static_cast<int>(std::ceil(width)), height);
}

// Empty for any widget that is not a Line; for a Line, the text as its last paint left it, elided
// or not.
QString shownText(const QWidget* line) {
    const auto* painted = dynamic_cast<const Line*>(line);
    return painted != nullptr ? painted->shown() : QString();
}

} // namespace orlavo::compact
