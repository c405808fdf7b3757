/*
 * Checks that ShelfIcon::source reads a path's type once, keeping its icon name and file info in a
 * Source, and that ShelfIcon::of builds the icon from that Source alone. Files deleted afterwards
 * still give a non-null icon.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "panel/shelf/ShelfIcon.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

TEST(ShelfIcon, DrawsTheTypeReadOnceWithoutLookingAtTheFileAgain) {
    test::ensureWidgetApplication();
    TemporaryFolder folder;
    test::writeFile(folder / "draft.txt", "x");
    fs::create_directory(folder / "docs");

    const ShelfIcon::Source text = ShelfIcon::source(folder / "draft.txt");
    // The names follow the freedesktop icon naming for MIME types.
    EXPECT_EQ(text.iconName, QStringLiteral("text-plain"));
    const ShelfIcon::Source docs = ShelfIcon::source(folder / "docs");
    EXPECT_EQ(docs.iconName, QStringLiteral("inode-directory"));
    EXPECT_TRUE(docs.info.isDir());

    // Gone since they were read: the icons still come from what was read.
    fs::remove(folder / "draft.txt");
    fs::remove(folder / "docs");
    EXPECT_FALSE(ShelfIcon::of(text).isNull());
    EXPECT_FALSE(ShelfIcon::of(docs).isNull());
    // Still reports a folder after the folder is gone, so the stored info isn't queried again.
    EXPECT_TRUE(docs.info.isDir());
}

} // namespace
} // namespace orlavo
