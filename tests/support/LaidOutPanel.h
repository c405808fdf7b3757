#pragma once

#include "model/AppModel.h"
#include "panel/workspace/WorkspaceView.h"

namespace orlavo::test {

// The size the real panel asks for in the model's state: its workspace view reports the header's
// laid-out height, which the model counts, as it does in the running program.
inline Size laidOutPanelSize(AppModel& model) {
    const WorkspaceView view(model);
    return model.panelSize();
}

} // namespace orlavo::test
