/*
 * Implements the shaped text run, the model-driven tile base, the move notice and the workspace
 * filler. TextRun measures its text on set, and shapes it again only when drawn into a new width,
 * shrinking toward a minimum scale before eliding. ModelTile follows the view context. Once a
 * subclass calls start, ModelTile reruns rebuild for each model change in its field list and
 * repaints when rebuild reports a change. fillWorkspace creates every tile in its row of the
 * workspace and wires the battery glyph to the model.
 */
#include "panel/tiles/Tiles.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>

#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"
#include "panel/workspace/WorkspaceView.h"

namespace orlavo {

namespace tiles {

TextRun::TextRun(const QString& text, QFont font, double minimumScale) {
    set(text, std::move(font), minimumScale);
}

void TextRun::set(const QString& text, QFont font, double minimumScale) {
    // An identical set keeps the shaped text, so callers can set on every rebuild at little cost.
    if (text == text_ && font == font_ && minimumScale == minimumScale_) {
        return;
    }
    text_ = text;
    font_ = std::move(font);
    minimumScale_ = minimumScale;
    natural_ = QFontMetricsF(font_).horizontalAdvance(text_);
    // -1 never equals a drawn width, so the next draw shapes the text again.
    width_ = -1;
}

void TextRun::shape(double width) {
    width_ = width;
    scale_ = 1;
    if (natural_ > width && minimumScale_ < 1 && natural_ > 0) {
        // Shrinks only as far as needed and no further than the minimum. A natural width of 200
        // into 180 at minimum 0.8 gives 0.9; into 120 it stops at 0.8, and the text is elided to
        // 150.
        scale_ = std::max(minimumScale_, width / natural_);
    }
    // At the scale the text's own width is exactly the room; a hair more keeps rounding from eliding it.
    const double room = std::max(0.0, width / scale_) + (scale_ < 1 ? 0.01 : 0);
    // Elision runs at full size against the room divided by the scale, which matches the scaled
    // drawing.
    const QString shown = QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, room);
    shaped_ = QStaticText(shown);
    shaped_.setTextFormat(Qt::PlainText);
    shaped_.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the scale so the glyph layout matches how draw will paint it.
    shaped_.prepare(QTransform::fromScale(scale_, scale_), font_);
}

void TextRun::draw(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment) {
    // Empty text or no room draws nothing, which also covers rects that a narrow widget makes
    // negative.
    if (text_.isEmpty() || rect.width() <= 0) {
        return;
    }
    // Shapes again only when the width changes; changes of height and position reuse the shaped
    // text.
    if (rect.width() != width_) {
        shape(rect.width());
    }
    // QStaticText reports its unscaled size, so it is scaled here for aligning and centring.
    const QSizeF size = shaped_.size() * scale_;
    const double x = (alignment & Qt::AlignRight)     ? rect.right() - size.width()
                     : (alignment & Qt::AlignHCenter) ? rect.center().x() - size.width() / 2
                                                      : rect.left();
    painter.save();
    painter.translate(x, rect.top() + (rect.height() - size.height()) / 2);
    // Translated first and then scaled, so the offset stays in widget pixels and only the glyphs
    // shrink.
    painter.scale(scale_, scale_);
    painter.setFont(font_);
    painter.setPen(color);
    painter.drawStaticText(QPointF(0, 0), shaped_);
    painter.restore();
}

ModelTile::ModelTile(AppModel& model, std::initializer_list<AppModel::Field> fields, QWidget* parent)
    : QWidget(parent), model_(model), fields_(fields) {
    // Taken once here and refreshed in event on each view-context change.
    const ViewContext context = ViewContext::of(this);
    appearance_ = context.appearance;
    theme_ = context.theme;
}

void ModelTile::start() {
    // The first build runs before the connection is made. Subclasses call start at the end of
    // their own constructor, because rebuild is virtual and would not reach the subclass while the
    // base is still being built.
    rebuild();
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        // Changes to fields outside the list are ignored, and a rebuild that finds nothing new
        // skips the repaint.
        if (std::find(fields_.begin(), fields_.end(), field) != fields_.end() && rebuild()) {
            update();
        }
    });
}

bool ModelTile::event(QEvent* event) {
    if (event->type() == ViewContext::changedEvent()) {
        const ViewContext context = ViewContext::of(this);
        appearance_ = context.appearance;
        theme_ = context.theme;
    }
    return QWidget::event(event);
}

void paintTintedStrip(CachedDrawing& cache, QPainter& painter, QSizeF size, const QColor& tint,
                      const StripLook& look) {
    const size_t key = qHashMulti(0, tint.rgba(), look.radius, look.fillOpacity, look.borderOpacity);
    cache.paint(painter, QPointF(0, 0), size, key, [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        const double inset = look.borderWidth / 2;
        const double radius = look.radius;
        into.setPen(QPen(Theme::withOpacity(tint, look.borderOpacity), look.borderWidth));
        into.setBrush(Theme::withOpacity(tint, look.fillOpacity));
        into.drawPath(continuousRoundedRect(QRectF(QPointF(), size).adjusted(inset, inset, -inset, -inset),
                                            {radius, radius, radius, radius}));
    });
}

QColor resolve(ColorRole role, Appearance appearance, double opacity) {
    return RoleColor{role, opacity}.resolve(appearance);
}

QString wrappedToolTip(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    QString escaped = QString::fromStdString(text).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace tiles

MoveNotice::MoveNotice(QWidget* parent)
    : QWidget(parent), text_(QString::fromStdString(content_.text), TextStyles::system(12, QFont::DemiBold),
                             MoveNoticeContent::kMinimumScale) {
    setObjectName(QStringLiteral("moveNotice"));
    setAccessibleName(text_.text());
    setFixedHeight(static_cast<int>(MoveNoticeContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoveNotice::paintEvent(QPaintEvent*) {
    // Reads the appearance directly on each paint instead of keeping it.
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    tiles::paintTintedStrip(card_, painter, QSizeF(size()), tiles::resolve(content_.tint, appearance),
                            {MoveNoticeContent::kRadius, MoveNoticeContent::kFillOpacity,
                             MoveNoticeContent::kBorderOpacity, MoveNoticeContent::kBorderWidth});
    painter.setRenderHint(QPainter::Antialiasing);

    const double left = MoveNoticeContent::kPadding;
    const double symbolWidth = Symbols::size(content_.symbol, 12, QFont::DemiBold).width();
    Symbols::draw(painter, QRectF(left, 0, symbolWidth, height()), content_.symbol, 12, QFont::DemiBold,
                  tiles::resolve(content_.tint, appearance));
    const double textLeft = left + symbolWidth + MoveNoticeContent::kSpacing;
    // The text fills the space from after the symbol to the right padding, shrinking to
    // kMinimumScale before eliding.
    text_.draw(painter, QRectF(textLeft, 0, width() - MoveNoticeContent::kPadding - textLeft, height()),
               Theme::primary().resolve(appearance), Qt::AlignLeft);
}

void fillWorkspace(WorkspaceView& view, AppModel& model) {
    // Each widget is parented to its row's place and added to that place's layout.
    const auto put = [&view](WorkspaceRow row, QWidget* widget) {
        view.place(row)->layout()->addWidget(widget);
    };
    put(WorkspaceRow::moveNotice, new MoveNotice(view.place(WorkspaceRow::moveNotice)));
    put(WorkspaceRow::limitAlert, new LimitAlertStrip(model, view.place(WorkspaceRow::limitAlert)));
    put(WorkspaceRow::usageTile, new UsageTile(model, view.place(WorkspaceRow::usageTile)));
    put(WorkspaceRow::quotaStrip, new QuotaStrip(model, view.place(WorkspaceRow::quotaStrip)));
    put(WorkspaceRow::agents, new AgentsTile(model, view.place(WorkspaceRow::agents)));
    put(WorkspaceRow::meetingTile, new MeetingTile(model, view.place(WorkspaceRow::meetingTile)));
    put(WorkspaceRow::nowPlaying, new NowPlayingStrip(model, view.place(WorkspaceRow::nowPlaying)));

    auto* mic = new MicDot(view.micDot());
    mic->setObjectName(QStringLiteral("micDotGlyph"));
    view.micDot()->layout()->addWidget(mic);

    auto* battery = new BatteryGlyph(true, true, view.batteryGlyph());
    battery->setObjectName(QStringLiteral("batteryGlyphView"));
    view.batteryGlyph()->layout()->addWidget(battery);
    // Only a present battery state is applied; when the model has none, the glyph keeps what it
    // showed.
    const auto follow = [battery, &model] {
        if (model.battery()) {
            battery->setState(*model.battery());
        }
    };
    follow();
    // The glyph is the connection's context object, so the connection ends when the glyph is
    // destroyed.
    QObject::connect(&model, &AppModel::changed, battery, [follow](AppModel::Field field) {
        if (field == AppModel::Field::battery) {
            follow();
        }
    });
}

} // namespace orlavo
