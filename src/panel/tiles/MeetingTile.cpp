/*
 * Shows the next or current meeting as a card with an action button. rebuild builds content from
 * the model's meeting, calendar status and clock plus the system clock, refreshes the caption,
 * headline and detail runs, and replaces the button only when its content changed. act runs the
 * button's action and resizeEvent places the button at the right edge. paintEvent lays out the
 * header, the headline with its calendar dot and the detail line to the left of the button.
 */
#include "panel/tiles/MeetingTile.h"

#include <algorithm>
#include <chrono>

#include <QPainter>

#include "core/Time.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/tiles/TilePainting.h"
#include "platform/DesktopLauncher.h"

namespace orlavo {

using tiles::paintCard;
using tiles::qt;
using tiles::resolve;
using tiles::retire;

namespace {

// The caption font in demibold with 0.5 letter spacing, for the upper-cased caption.
QFont capitals() {
    QFont font = TextStyles::withWeight(TextStyles::caption(), QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// The system clock cast to TimePoint's tick, used only to decide whether the meeting is in
// progress.
TimePoint systemNow() {
    return std::chrono::time_point_cast<TimePoint::duration>(std::chrono::system_clock::now());
}

} // namespace

MeetingTile::MeetingTile(AppModel& model, QWidget* parent) : ModelTile(model, parent) {
    setObjectName(QStringLiteral("meetingTile"));
    setFixedHeight(static_cast<int>(MeetingTileContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start();
}

bool MeetingTile::rebuild() {
    MeetingTileContent next =
        MeetingTileContent::build({model_.nextMeeting(), model_.calendarStatus(), model_.now(), systemNow()});
    // An empty caption marks the first build, since build always sets the caption to a non-empty
    // phrase.
    const bool first = caption_.text().isEmpty();
    if (!first && next == content_) {
        return false;
    }
    // Buttons are compared before content_ is replaced, so the existing button and its click
    // connection survive when only the texts change.
    const bool newButton = first || !(next.button == content_.button);
    content_ = std::move(next);
    caption_.set(qt(content_.caption).toUpper(), capitals());
    headline_.set(qt(content_.headline), TextStyles::system(14, QFont::DemiBold));
    detail_.set(qt(content_.detail), TextStyles::caption());
    setAccessibleName(qt(content_.caption) + QStringLiteral(". ") + qt(content_.headline));
    if (newButton) {
        retire(button_);
        button_ = nullptr;
        const MeetingButtonContent& button = content_.button;
        if (button.kind == MeetingButtonContent::Kind::join) {
            button_ = new ProminentButton(qt(button.label), button.symbol, this);
        } else if (button.kind != MeetingButtonContent::Kind::none) {
            button_ = new SoftButton(qt(button.label), Theme::primary(), this);
        }
        if (button_ != nullptr) {
            button_->setObjectName(QStringLiteral("meetingButton"));
            button_->setAccessibleName(qt(button.accessibleName));
            connect(button_, &QAbstractButton::clicked, this, &MeetingTile::act);
            button_->show();
            // Called by hand because adding a child sends this tile no resize event; without it
            // the new button would keep its default geometry.
            resizeEvent(nullptr);
        }
    }
    return true;
}

void MeetingTile::act() {
    const MeetingButtonContent& button = content_.button;
    switch (button.kind) {
    case MeetingButtonContent::Kind::join:
        // Only a web link leaves the panel, whatever the calendar held.
        if (button.link.isValid() && (button.link.scheme() == QLatin1String("https") ||
                                      button.link.scheme() == QLatin1String("http"))) {
            DesktopLauncher::openWebLink(button.link);
        }
        break;
    case MeetingButtonContent::Kind::openCalendar:
        DesktopLauncher::openCalendar();
        break;
    case MeetingButtonContent::Kind::openCalendarSettings:
        DesktopLauncher::openCalendarSettings();
        break;
    case MeetingButtonContent::Kind::none:
        break;
    }
}

void MeetingTile::resizeEvent(QResizeEvent*) {
    // The cached card is dropped so that the next paint draws it at the new size.
    card_.clear();
    if (button_ != nullptr) {
        const QSize hint = button_->sizeHint();
        const int pad = static_cast<int>(MeetingTileContent::kPadding);
        // Right-aligned inside the padding at the button's size hint and centred vertically.
        button_->setGeometry(width() - pad - hint.width(), (height() - hint.height()) / 2, hint.width(),
                             hint.height());
    }
}

void MeetingTile::paintEvent(QPaintEvent*) {
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintCard(card_, painter, QSizeF(size()), theme(), appearance, MeetingTileContent::kRadius);
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = MeetingTileContent::kPadding;
    double right = width() - pad;
    if (button_ != nullptr) {
        // The texts end kSpacing to the left of the button rather than at the padding.
        right = button_->x() - MeetingTileContent::kSpacing;
    }
    const double headerHeight = 14;
    const double headlineHeight = QFontMetricsF(TextStyles::system(14, QFont::DemiBold)).height();
    const double detailHeight = content_.detail.empty() ? 0 : QFontMetricsF(TextStyles::caption()).height();
    // The block is centred vertically. For example, with a headline 18 high and a detail 15 high,
    // total is 14 + 4 + 18 + 4 + 15 = 55, so on the 84-high tile y starts at 14.5.
    const double total = headerHeight + 4 + headlineHeight + (detailHeight > 0 ? 4 + detailHeight : 0);
    double y = (height() - total) / 2;
    const double symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold).width();
    Symbols::draw(painter, QRectF(pad, y, symbol, headerHeight), content_.symbol, 11, QFont::DemiBold,
                  resolve(content_.symbolColor, appearance));
    caption_.draw(painter, QRectF(pad + symbol + 6, y, std::max(0.0, right - pad - symbol - 6), headerHeight),
                  Theme::secondary().resolve(appearance), Qt::AlignLeft);
    y += headerHeight + 4;
    double x = pad;
    // The calendar dot is centred on the headline line and pushes the headline 6 past it.
    if (content_.calendarColor) {
        const double dot = MeetingTileContent::kDotSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(*content_.calendarColor);
        painter.drawEllipse(QPointF(x + dot / 2, y + headlineHeight / 2), dot / 2, dot / 2);
        x += dot + 6;
    }
    headline_.draw(painter, QRectF(x, y, std::max(0.0, right - x), headlineHeight),
                   Theme::primary().resolve(appearance), Qt::AlignLeft);
    y += headlineHeight + 4;
    // Without a detail line nothing more is drawn, and the block above was centred without it.
    if (detailHeight > 0) {
        detail_.draw(painter, QRectF(pad, y, std::max(0.0, right - pad), detailHeight),
                     Theme::secondary().resolve(appearance), Qt::AlignLeft);
    }
}

} // namespace orlavo
