/*
 * Shows the model's current track as a fixed-height card: an accent square with a symbol on the
 * left, the title and subtitle in the middle, and three transport buttons in a row pinned to the
 * right. rebuild turns the model's track into NowPlayingStripContent and returns false when
 * nothing changed, so the base tile repaints only on real changes. The button widgets are made on
 * the first build with a track and updated in place after that, and their clicks go back through
 * NowPlayingStripContent::send. The Pulse animates the artwork symbol, and its area and wanted
 * state are refreshed after each build and each resize.
 */
#include "panel/tiles/NowPlayingStrip.h"

#include <algorithm>
#include <chrono>

#include <QHBoxLayout>
#include <QPainter>

#include "panel/controls/IconButton.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/tiles/TilePainting.h"

namespace orlavo {

using tiles::paintCard;
using tiles::qt;
using tiles::resolve;

NowPlayingStrip::NowPlayingStrip(AppModel& model, QWidget* parent) : ModelTile(model, parent) {
    setObjectName(QStringLiteral("nowPlayingStrip"));
    setFixedHeight(static_cast<int>(NowPlayingStripContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonRow_ = new QWidget(this);
    buttonRow_->setObjectName(QStringLiteral("transport"));
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(NowPlayingStripContent::kButtonSpacing));
    // Its look maps each phase to the layers of "waveform", which is the symbol build picks while
    // playing.
    effect_ = new Pulse(this, std::chrono::milliseconds(SymbolEffectContent::kCycleMilliseconds));
    effect_->setLook(
        [](double phase) { return SymbolEffectContent::look(Symbols::layers("waveform"), phase); });
    effect_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
    // start runs the first rebuild, so it comes last: the button row and the Pulse that rebuild
    // uses must already exist.
    start();
}

bool NowPlayingStrip::rebuild() {
    const std::optional<NowPlaying>& track = model_.nowPlaying();
    std::optional<NowPlayingStripContent> next;
    if (track) {
        next = NowPlayingStripContent::build(*track, Motion::reduceMotion());
    }
    // built_ lets the first call through even when both are empty, so the texts and the accessible
    // name are set at least once. A later call with an equal result changes nothing and reports
    // false.
    if (built_ && next == content_) {
        return false;
    }
    built_ = true;
    content_ = std::move(next);
    // These fonts must match the ones paintEvent measures for the line heights.
    title_.set(content_ ? qt(content_->title) : QString(), TextStyles::system(13, QFont::DemiBold));
    subtitle_.set(content_ ? qt(content_->subtitle) : QString(), TextStyles::caption());
    setAccessibleName(content_ ? qt(content_->accessibleName) : QString());
    // Without a track, the buttons already made are left as they are.
    if (content_) {
        showButtons(content_->buttons);
    }
    // Runs on every real change so the animation starts or stops with the play state and the
    // motion setting.
    followEffect();
    return true;
}

void NowPlayingStrip::showButtons(const std::array<TransportButtonContent, 3>& buttons) {
    // Made once; play and pause then trade the middle button's symbol and label in place.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons_[i] != nullptr) {
            buttons_[i]->setSymbol(buttons[i].symbol, qt(buttons[i].label));
            continue;
        }
        buttons_[i] = new IconButton(buttons[i].symbol, qt(buttons[i].label),
                                     NowPlayingStripContent::kButtonSize, buttonRow_);
        buttons_[i]->setObjectName(QStringLiteral("transport.") + QString::number(i));
        // The command is copied into the lambda. It stays right on later builds because each index
        // always carries the same command, and only the symbol and label are swapped in place.
        const std::string command = buttons[i].command;
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, command] {
            // The track of the moment of the click, not the one the strip was built from.
            NowPlayingStripContent::send(model_.nowPlayingMonitor(), model_.nowPlaying(), command);
        });
        buttonRow_->layout()->addWidget(buttons_[i]);
        // Shown before the row takes its size: a hidden child counts for nothing in it.
        buttons_[i]->show();
    }
    // Placed again after each update so the row follows its current size hint.
    placeButtons();
}

bool NowPlayingStrip::symbolEffectRunning() const {
    return effect_->running();
}

QRectF NowPlayingStrip::artworkRect() const {
    const double art = NowPlayingStripContent::kArtworkSize;
    // Vertically centred at the left padding: with the fixed 56 height and the 32 artwork, the
    // square sits at (12, 12).
    return {NowPlayingStripContent::kHorizontalPadding, (height() - art) / 2, art, art};
}

void NowPlayingStrip::followEffect() {
    effect_->setArea(artworkRect());
    effect_->setWanted(content_ && content_->symbolEffect);
}

void NowPlayingStrip::placeButtons() {
    const QSize hint = buttonRow_->sizeHint();
    // Right-aligned inside the horizontal padding and centred vertically, at the row's own size
    // hint.
    buttonRow_->setGeometry(width() - static_cast<int>(NowPlayingStripContent::kHorizontalPadding) -
                                hint.width(),
                            (height() - hint.height()) / 2, hint.width(), hint.height());
}

void NowPlayingStrip::resizeEvent(QResizeEvent*) {
    // The cached card was drawn at the old size, so it is dropped; the buttons and the effect area
    // then follow the new size.
    card_.clear();
    placeButtons();
    followEffect();
}

void NowPlayingStrip::paintEvent(QPaintEvent*) {
    // Nothing is drawn without a track, not even the card.
    if (!content_) {
        return;
    }
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintCard(card_, painter, QSizeF(size()), theme(), appearance, NowPlayingStripContent::kRadius);
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = NowPlayingStripContent::kHorizontalPadding;
    const double art = NowPlayingStripContent::kArtworkSize;
    const QRectF artwork = artworkRect();
    const double radius = NowPlayingStripContent::kArtworkRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent(appearance, artwork));
    painter.drawPath(continuousRoundedRect(artwork, {radius, radius, radius, radius}));
    // The symbol is drawn white on the accent. The phase is passed only while the Pulse runs, so
    // the symbol is drawn still at all other times.
    paintSymbolEffect(painter, artwork, content_->artworkSymbol, NowPlayingStripContent::kArtworkSymbolSize,
                      Qt::white, effect_->running() ? std::optional<double>(effect_->phase()) : std::nullopt);

    const double x = pad + art + NowPlayingStripContent::kSpacing;
    // The texts end kSpacing before the button row, so they depend on placeButtons having placed
    // it.
    const double right = buttonRow_->x() - NowPlayingStripContent::kSpacing;
    const double titleHeight = QFontMetricsF(TextStyles::system(13, QFont::DemiBold)).height();
    const double subtitleHeight = QFontMetricsF(TextStyles::caption()).height();
    // Centres the title, a 1-pixel gap and the subtitle as one block within the height.
    const double y = (height() - titleHeight - 1 - subtitleHeight) / 2;
    // The width is clamped at 0 when the buttons crowd the text out, and TextRun then draws
    // nothing.
    title_.draw(painter, QRectF(x, y, std::max(0.0, right - x), titleHeight),
                Theme::primary().resolve(appearance), Qt::AlignLeft);
    subtitle_.draw(painter, QRectF(x, y + titleHeight + 1, std::max(0.0, right - x), subtitleHeight),
                   Theme::secondary().resolve(appearance), Qt::AlignLeft);
}

} // namespace orlavo
