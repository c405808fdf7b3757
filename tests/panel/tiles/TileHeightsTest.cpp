#include <gtest/gtest.h>

#include "model/AppModelFakes.h"
#include "panel/tiles/AgentsTileContent.h"
#include "panel/tiles/MeetingTileContent.h"
#include "panel/tiles/MoveNoticeContent.h"
#include "panel/tiles/NowPlayingStripContent.h"
#include "panel/tiles/QuotaStripContent.h"
#include "panel/tiles/UsageTileContent.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// The rows the workspace column shows, each with the column's 14-point gap, from the builders'
// own heights; the header, focus card, budget strip, shelf and footer as the model counts them.
double columnHeight(const AppModel& model) {
    constexpr double kGap = 14;
    double height = 98 + (model.showFocus() ? 164 : 0) + 106;
    const std::vector<Quota> quotas = model.quotas();
    if (model.usageEnabled()) {
        const UsageTileContent usage =
            UsageTileContent::build({model.usage(), quotas, model.trackClaude(), model.trackCodex(),
                                     model.trackGemini(), model.scanning(), model.now()});
        height += usage.height + kGap + 86;
        if (!quotas.empty()) {
            height += QuotaStripContent::build(quotas, model.now()).height + kGap;
        }
    }
    if (model.limitAlert()) {
        height += LimitAlertStripContent::kHeight + kGap;
    }
    if (model.needsMove()) {
        height += MoveNoticeContent::kHeight + kGap;
    }
    if (model.showAgents()) {
        height += AgentsTileContent::build(model.agents(), model.attention()).height + kGap;
    }
    if (model.meetingsEnabled()) {
        height += MeetingTileContent::kHeight + kGap;
    }
    if (model.nowPlayingEnabled() && model.nowPlaying()) {
        height += NowPlayingStripContent::kHeight + kGap;
    }
    return height;
}

} // namespace

TEST(TileHeights, DemoColumnAgreesWithThePanelSize) {
    ModelHarness harness;
    harness.defaults->values["onboarded"] = true;
    harness.defaults->values["island"] = false;
    AppModel& model = harness.make(true);
    harness.settle();
    model.setExpanded(true);

    // The demo shows the alert, the usage tile with three rows, four limits and two agents.
    ASSERT_TRUE(model.limitAlert());
    ASSERT_EQ(model.quotas().size(), 4U);
    ASSERT_EQ(model.agents().size(), 2U);
    EXPECT_EQ(columnHeight(model), model.panelSize().height);

    model.setMeetingsEnabled(true);
    EXPECT_EQ(columnHeight(model), model.panelSize().height);
    model.setTrackGemini(false);
    EXPECT_EQ(columnHeight(model), model.panelSize().height);
    model.setTrackClaude(false);
    EXPECT_EQ(columnHeight(model), model.panelSize().height);
}
