#pragma once

#include <cstddef>

#include <QString>

#include "panel/tiles/ModelTile.h"
#include "panel/tiles/UsageTileContent.h"

namespace orlavo {

class Tile;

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

} // namespace orlavo
