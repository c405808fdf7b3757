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

// The model's fields the compact forms read.
bool readByCompactForms(AppModel::Field field) {
    using F = AppModel::Field;
    switch (field) {
    case F::now:
    case F::clock:
    case F::nowPlaying:
    case F::nowPlayingEnabled:
    case F::nextMeeting:
    case F::meetingsEnabled:
    case F::agents:
    case F::agentsEnabled:
    case F::usage:
    case F::trackClaude:
    case F::trackCodex:
    case F::trackGemini:
    case F::micIndicator:
    case F::micLive:
    case F::showBattery:
    case F::battery:
    case F::focusEnabled:
    case F::minutes:
    case F::notchWidth:
    case F::topBand:
    case F::island:
    case F::onboarded:
        return true;
    default:
        return false;
    }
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

QString shownText(const QWidget* line) {
    const auto* painted = dynamic_cast<const Line*>(line);
    return painted != nullptr ? painted->shown() : QString();
}

} // namespace orlavo::compact
