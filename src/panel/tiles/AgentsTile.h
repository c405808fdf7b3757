#pragma once

#include <vector>

#include "panel/tiles/AgentsTileContent.h"
#include "panel/tiles/ModelTile.h"

namespace orlavo {

class Tile;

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

} // namespace orlavo
