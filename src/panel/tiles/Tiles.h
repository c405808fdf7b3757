#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <QFont>
#include <QStaticText>
#include <QWidget>

#include "core/PanelTheme.h"
#include "model/AppModel.h"
#include "panel/tiles/AgentsTileContent.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/Controls.h"
#include "panel/tiles/MeetingTileContent.h"
#include "panel/tiles/MoveNoticeContent.h"
#include "panel/tiles/NowPlayingStripContent.h"
#include "panel/tiles/QuotaStripContent.h"
#include "panel/tiles/UsageTileContent.h"

class QAbstractButton;

namespace orlavo {

class WorkspaceView;

namespace tiles {

// One line of plain text, shaped once per text, font and width: elided at the end to the width it
// is given, after shrinking down to `minimumScale` of its size where allowed. The shrink is exact
// (11.85 points for 12 at 98.7 %): the text is drawn scaled rather than at a whole pixel size,
// which would round a small shrink away and cut the text after all.
class TextRun {
  public:
    TextRun() = default;
    TextRun(const QString& text, QFont font, double minimumScale = 1);
    void set(const QString& text, QFont font, double minimumScale = 1);
    const QString& text() const { return text_; }
    double naturalWidth() const { return natural_; }
    // Draws within the rectangle, vertically centred, aligned left, right or in the middle.
    void draw(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment);
    // What was last drawn, after eliding.
    QString shown() const { return shaped_.text(); }
    // The size it was last drawn at, as a share of its font's: 1 unless it shrank to fit.
    double scale() const { return scale_; }

  private:
    void shape(double width);

    QString text_;
    QFont font_;
    double minimumScale_ = 1;
    double natural_ = 0;
    double width_ = -1;
    double scale_ = 1;
    QStaticText shaped_;
};

// A view that rebuilds its content from the model when one of the fields it reads changes, and
// repaints only when the content differs.
class ModelTile : public QWidget {
  public:
    ModelTile(AppModel& model, std::initializer_list<AppModel::Field> fields, QWidget* parent);

  protected:
    // Builds the content again; true when it changed.
    virtual bool rebuild() = 0;
    // To be called by the subclass once it is constructed.
    void start();
    bool event(QEvent* event) override;
    Appearance appearance() const { return appearance_; }
    PanelTheme theme() const { return theme_; }

    AppModel& model_;

  private:
    std::vector<AppModel::Field> fields_;
    Appearance appearance_ = Appearance::light;
    PanelTheme theme_ = PanelTheme::midnight;
};

QColor resolve(ColorRole role, Appearance appearance, double opacity = 1);

// A tooltip that wraps: marked as rich text (Qt wraps only that) with the text escaped and its
// line feeds kept as line breaks.
QString wrappedToolTip(const std::string& text);

// The rounded strip behind the limit alert and the move notice: a faint fill of the tint and a
// fainter border inside its edge, drawn once per look.
struct StripLook {
    double radius = 0;
    double fillOpacity = 0;
    double borderOpacity = 0;
    double borderWidth = 0;
};
void paintTintedStrip(CachedDrawing& cache, QPainter& painter, QSizeF size, const QColor& tint,
                      const StripLook& look);

} // namespace tiles

// The titled tile of each tracked tool's usage today.
class UsageTile : public tiles::ModelTile {
  public:
    explicit UsageTile(AppModel& model, QWidget* parent = nullptr);
    const UsageTileContent& content() const { return content_; }
    // The token cells' width and a row's token text as last painted.
    double tokenCellWidth() const;
    QString shownTokens(std::size_t row) const;

  protected:
    bool rebuild() override;

  private:
    class Rows;
    UsageTileContent content_;
    Tile* tile_ = nullptr;
    Rows* rows_ = nullptr;
};

// Every live limit window of the tracked tools, one row each.
class QuotaStrip : public tiles::ModelTile {
  public:
    explicit QuotaStrip(AppModel& model, QWidget* parent = nullptr);
    const QuotaStripContent& content() const { return content_; }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QuotaStripContent content_;
    tiles::TextRun header_;
    struct Row {
        tiles::TextRun name;
        tiles::TextRun share;
        tiles::TextRun reset;
    };
    void drawRows(QPainter& painter, Appearance appearance, PanelTheme theme);

    std::vector<Row> rows_;
    std::size_t revision_ = 0;
    CachedDrawing card_;
};

// The warning strip of the most urgent limit window; empty without one.
class LimitAlertStrip : public tiles::ModelTile {
  public:
    explicit LimitAlertStrip(AppModel& model, QWidget* parent = nullptr);
    const std::optional<LimitAlertStripContent>& content() const { return content_; }
    QString shownHeadline() const { return headline_.shown(); }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<LimitAlertStripContent> content_;
    tiles::TextRun headline_;
    tiles::TextRun reset_;
    bool built_ = false;
    CachedDrawing card_;
};

// The live agent sessions, three at most.
class AgentsTile : public tiles::ModelTile {
  public:
    explicit AgentsTile(AppModel& model, QWidget* parent = nullptr);
    const AgentsTileContent& content() const { return content_; }
    // How the rows' texts shared them when last painted, in row order.
    std::vector<AgentRowWidths> rowWidths() const;

  protected:
    bool rebuild() override;

  private:
    class Row;
    AgentsTileContent content_;
    Tile* tile_ = nullptr;
};

// The next meeting of today, or what keeps it from showing.
class MeetingTile : public tiles::ModelTile {
  public:
    explicit MeetingTile(AppModel& model, QWidget* parent = nullptr);
    const MeetingTileContent& content() const { return content_; }
    QAbstractButton* button() const { return button_; }

  protected:
    bool rebuild() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void act();

    MeetingTileContent content_;
    tiles::TextRun caption_;
    tiles::TextRun headline_;
    tiles::TextRun detail_;
    QAbstractButton* button_ = nullptr;
    CachedDrawing card_;
};

// The track a media player reports, with its transport buttons.
class NowPlayingStrip : public tiles::ModelTile {
  public:
    explicit NowPlayingStrip(AppModel& model, QWidget* parent = nullptr);
    const std::optional<NowPlayingStripContent>& content() const { return content_; }
    bool symbolEffectRunning() const;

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
    tiles::TextRun title_;
    tiles::TextRun subtitle_;
    std::array<IconButton*, 3> buttons_{};
    QWidget* buttonRow_ = nullptr;
    Pulse* effect_ = nullptr;
    bool built_ = false;
    CachedDrawing card_;
};

// Asks to install the application rather than run it from where it was downloaded.
class MoveNotice : public QWidget {
  public:
    explicit MoveNotice(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    MoveNoticeContent content_;
    tiles::TextRun text_;
    CachedDrawing card_;
};

// Puts the tiles, strips and status glyphs into the workspace's places.
void fillWorkspace(WorkspaceView& view, AppModel& model);

} // namespace orlavo
