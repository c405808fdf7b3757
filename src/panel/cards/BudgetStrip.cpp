/*
 * Shows the budget strip, a card whose header, headline, bar and detail line are painted from a
 * BudgetStripContent, with one "Set budget" text button laid over the right end of the detail
 * line. The constructor builds the content once, then rebuilds it on every AppModel::changed.
 * rebuild gathers the model's inputs and returns early when nothing drawn has changed. Otherwise
 * it stores the content, updates the accessible name and the button, and schedules a repaint.
 * paintEvent centres the rows vertically and keeps the button level with the detail line.
 */
#include "panel/cards/BudgetStrip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// Warning maps to amber, over maps to red, and every other status maps to blueDeep. The result
// tints the header symbol.
ColorRole statusColor(BudgetStatus status) {
    if (status == BudgetStatus::warning) {
        return ColorRole::amber;
    }
    if (status == BudgetStatus::over) {
        return ColorRole::red;
    }
    return ColorRole::blueDeep;
}

} // namespace

// The budget strip paints its own content over the card; only "Set budget" is a widget.
BudgetStrip::BudgetStrip(AppModel& model, QWidget* parent)
    : CardFrame(BudgetStripContent::kRadius, parent), model_(model) {
    setObjectName(QStringLiteral("budgetStrip"));
    setFixedHeight(static_cast<int>(BudgetStripContent::kHeight));
    setBudget_ = new TextButton(qt(content_.setBudgetLabel), semibold(TextStyles::caption()),
                                ColorRole::blueDeep, Qt::AlignLeft, this);
    setBudget_->setObjectName(QStringLiteral("setBudgetButton"));
    // The monitors tab is chosen before the settings are asked to open, so they open on that tab.
    connect(setBudget_, &QAbstractButton::clicked, this, [this] {
        model_.setSettingsTab("monitors");
        emit model_.openSettings();
    });
    rebuild();
    connect(&model_, &AppModel::changed, this, &BudgetStrip::rebuild);
}

void BudgetStrip::rebuild() {
    const Calendar calendar = model_.calendar();
    const BudgetStripInputs inputs{model_.usage(), model_.budgetUSD(),  model_.now(),
                                   calendar,       model_.trackCodex(), !model_.quotas().empty()};
    BudgetStripContent next = BudgetStripContent::build(inputs);
    // Not the whole content: the month's share moves with every tick of `now` and is drawn only as
    // the fill without a budget; the colours and look follow the status.
    if (built_ && next.headline == content_.headline && next.detail == content_.detail &&
        next.status == content_.status && next.fillFraction == content_.fillFraction &&
        next.setBudget == content_.setBudget && next.accessibleName == content_.accessibleName) {
        return;
    }
    // built_ makes the first call always store the content, even if it compares equal to the
    // default-constructed one.
    built_ = true;
    content_ = std::move(next);
    setAccessibleName(qt(content_.accessibleName));
    setBudget_->setVisible(content_.setBudget);
    // The button is first placed in the bottom-right corner inside the padding, sized by its text.
    // paintEvent later moves it level with the detail line.
    const QSize text = setBudget_->textSize();
    const int pad = static_cast<int>(BudgetStripContent::kPadding);
    setBudget_->setGeometry(TextButton::around(
        QRect(QPoint(width() - pad - text.width(), height() - pad - text.height()), text)));
    update();
}

void BudgetStrip::paintEvent(QPaintEvent* event) {
    CardFrame::paintEvent(event);
    const ViewContext context = ViewContext::of(this);
    const Appearance appearance = context.appearance;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = BudgetStripContent::kPadding;
    const double w = width() - 2 * pad;

    const QFont header = semibold(TextStyles::caption());
    const QFont headline = TextStyles::system(12, QFont::DemiBold);
    const QFont detail = TextStyles::caption();
    const QFontMetricsF headerMetrics(header);
    const QFontMetricsF headlineMetrics(headline);
    const QFontMetricsF detailMetrics(detail);
    // The symbol, the capitalised header and the headline share one row, which is as tall as the
    // taller of the two fonts.
    const double rowHeight = std::max(headerMetrics.height(), headlineMetrics.height());
    const double total = rowHeight + BudgetStripContent::kSpacing + BudgetStripContent::kBarHeight +
                         BudgetStripContent::kSpacing + detailMetrics.height();
    // The stack of header row, spacing, bar, spacing and detail line is centred in the strip's
    // fixed height.
    double y = (height() - total) / 2;

    const ColorRole tint = statusColor(content_.status);
    const QSizeF symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold);
    Symbols::draw(painter, QRectF(pad, y, symbol.width(), rowHeight), content_.symbol, 11, QFont::DemiBold,
                  RoleColor{tint, 1}.resolve(appearance));
    QFont capitals = header;
    capitals.setCapitalization(QFont::AllUppercase);
    capitals.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(capitals);
    painter.setPen(Theme::secondary().resolve(appearance));
    painter.drawText(QRectF(pad + symbol.width() + 6, y, w, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     qt(content_.header));
    painter.setFont(headline);
    painter.setPen(RoleColor{content_.headlineColor, 1}.resolve(appearance));
    // The headline uses the same row rectangle but is right-aligned, so it sits at the far end
    // from the header text.
    painter.drawText(QRectF(pad, y, w, rowHeight), Qt::AlignRight | Qt::AlignVCenter, qt(content_.headline));
    y += rowHeight + BudgetStripContent::kSpacing;

    const double bar = BudgetStripContent::kBarHeight;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::barTrack(context.theme, appearance));
    painter.drawRoundedRect(QRectF(pad, y, w, bar), bar / 2, bar / 2);
    // The fill is at least kMinimumFill wide so a tiny share still shows, and it is capped at the
    // track width. A fraction of 0.25 on a 200-wide track gives 50.
    const double fill = std::max(BudgetStripContent::kMinimumFill, w * content_.fillFraction);
    const QRectF fillRect(pad, y, std::min(fill, w), bar);
    // When gradient is set, the fill runs from blueSoft to blue, left to right. Otherwise it is
    // one solid status colour.
    if (content_.gradient) {
        QLinearGradient gradient(fillRect.topLeft(), fillRect.topRight());
        gradient.setColorAt(0, Theme::blueSoft().resolve(appearance));
        gradient.setColorAt(1, Theme::blue().resolve(appearance));
        painter.setBrush(gradient);
    } else {
        painter.setBrush(RoleColor{content_.statusColor, 1}.resolve(appearance));
    }
    painter.drawRoundedRect(fillRect, bar / 2, bar / 2);
    y += bar + BudgetStripContent::kSpacing;

    const bool button = setBudget_->isVisible();
    const QSize text = button ? setBudget_->textSize() : QSize();
    // While the button shows, the detail text is elided to leave the button's text width plus 4
    // free at the right.
    const double buttonRoom = button ? text.width() + 4 : 0;
    painter.setFont(detail);
    painter.setPen(Theme::secondary().resolve(appearance));
    const QString line = detailMetrics.elidedText(qt(content_.detail), Qt::ElideRight, w - buttonRoom);
    painter.drawText(QRectF(pad, y, w - buttonRoom, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    if (button) {
        // The text where the detail line is; its ring's room lies around it.
        const QRect place = TextButton::around(
            QRect(QPoint(static_cast<int>(width() - pad - text.width()), static_cast<int>(y)), text));
        // Comparing first means a repaint only changes the button's geometry when its place has
        // actually moved.
        if (setBudget_->geometry() != place) {
            setBudget_->setGeometry(place);
        }
    }
}

} // namespace orlavo
