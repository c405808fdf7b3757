#include <gtest/gtest.h>

#include <filesystem>

#include "model/AppModelFakes.h"
#include "panel/shelf/ShelfIcon.h"
#include "support/TemporaryFolder.h"

namespace orlavo {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

TEST(ShelfIcon, FollowsTheFileAndIsEmptyOnceItIsGone) {
    TemporaryFolder folder;
    test::writeFile(folder / "draft.txt", "x");
    test::ModelHarness harness;
    AppModel& model = harness.make();
    model.addToShelf({folder / "draft.txt"});
    ASSERT_EQ(model.shelf().size(), 1U);
    const ShelfItem item = model.shelf()[0];

    fs::rename(folder / "draft.txt", folder / "final.txt");
    EXPECT_FALSE(ShelfIcon::of(item).isNull()) << "a renamed file keeps its icon";

    fs::remove(folder / "final.txt");
    EXPECT_TRUE(ShelfIcon::of(item).isNull());
}

} // namespace
} // namespace orlavo
