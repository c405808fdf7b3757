/*
 * Declares the now-playing tile, which keeps the last built content, the shaped title and
 * subtitle, the three transport buttons and the artwork animation. It exposes the content and the
 * effect state read-only.
 */
#pragma once

#include <array>
#include <optional>

#include <QRectF>

#include "panel/controls/CachedDrawing.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/TextRun.h"
#include "panel/tiles/ModelTile.h"
#include "panel/tiles/NowPlayingStripContent.h"

namespace orlavo {

class IconButton;

// The track a media player reports, with its transport buttons.
class NowPlayingStrip : public tiles::ModelTile {
  public:
    explicit NowPlayingStrip(AppModel& model, QWidget* parent = nullptr);
    const std::optional<NowPlayingStripContent>& content() const { return content_; }
    bool symbolEffectRunning() const;

    // effect_ is set in the constructor, so this reference is valid for the strip's whole
    // lifetime.
    const Pulse& symbolEffect() const { return *effect_; }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showButtons(const std::array<TransportButtonContent, 3>& buttons);
    void placeButtons();
    void followEffect();
    QRectF artworkRect() const;

    std::optional<NowPlayingStripContent> content_;
    TextRun title_;
    TextRun subtitle_;
    // Null until the first build with a track, then reused.
    std::array<IconButton*, 3> buttons_{};
    QWidget* buttonRow_ = nullptr;
    Pulse* effect_ = nullptr;
    // Tells the first rebuild apart from a later one that finds no change.
    bool built_ = false;
    CachedDrawing card_;
};

} // namespace orlavo
