/*
 * Checks AppModel's file shelf. addToShelf turns existing paths into bookmark-backed items,
 * skipping missing files and files already on the shelf, and saves and announces each added item.
 * removeFromShelf keeps the order of the remaining items, and a stored shelf reloads unchanged.
 * The helpers decode the saved JSON from the in-memory store so it can be compared with the
 * model's list.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/ShelfItem.h"
#include "model/AppModelFakes.h"
#include "platform/FileBookmark.h"
#include "support/TemporaryFolder.h"

using namespace orlavo;
using namespace orlavo::test;
namespace fs = std::filesystem;

namespace {

// Decodes the stored shelf with Shelf::fromJson. A missing key and undecodable bytes both give an
// empty list, so a bad save shows up as a mismatch rather than an exception.
std::vector<ShelfItem> savedShelf(const MemoryDefaults& defaults) {
    const auto bytes = defaults.data("shelf");
    return bytes ? Shelf::fromJson(*bytes).value_or(std::vector<ShelfItem>{}) : std::vector<ShelfItem>{};
}

std::vector<std::string> names(const std::vector<ShelfItem>& items) {
    std::vector<std::string> out;
    for (const ShelfItem& item : items) {
        out.push_back(item.name);
    }
    return out;
}

} // namespace

// Of the four paths, only a.txt and b.txt are added: the missing file and the second path naming
// a.txt are skipped. That makes two writes and two announcements, and the two items get distinct
// ids.
TEST(AppModelShelf, AddsEachFileOnceAndSavesAtOnce) {
    TemporaryFolder folder;
    writeFile(folder / "a.txt", "a");
    writeFile(folder / "b.txt", "b");
    ModelHarness harness;
    AppModel& model = harness.make();
    model.addToShelf(
        {folder / "a.txt", folder / "sub" / ".." / "a.txt", folder / "missing.txt", folder / "b.txt"});
    EXPECT_EQ(names(model.shelf()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(savedShelf(*harness.defaults), model.shelf());
    EXPECT_NE(model.shelf()[0].id, model.shelf()[1].id);
    // One save per added item, each announced.
    EXPECT_EQ(harness.defaults->writes, 2);
    EXPECT_EQ(harness.announcements(AppModel::Field::shelf), 2);
    EXPECT_EQ(AppModel::resolve(model.shelf()[1]), folder / "b.txt");

    // Already there: nothing changes.
    model.addToShelf({folder / "b.txt"});
    EXPECT_EQ(model.shelf().size(), 2U);
    EXPECT_EQ(harness.defaults->writes, 2);
}

// The duplicate check compares where bookmarks resolve now. After a rename, the bookmark resolves
// to final.txt, so adding final.txt is a duplicate even though the stored name is still draft.txt.
TEST(AppModelShelf, RenamedFileIsStillFoundAndStillCountsAsPresent) {
    TemporaryFolder folder;
    writeFile(folder / "draft.txt", "x");
    ModelHarness harness;
    AppModel& model = harness.make();
    model.addToShelf({folder / "draft.txt"});
    fs::rename(folder / "draft.txt", folder / "final.txt");
    ASSERT_EQ(model.shelf().size(), 1U);
    EXPECT_EQ(AppModel::resolve(model.shelf()[0]), folder / "final.txt");
    // The name stays the one it had when added.
    EXPECT_EQ(model.shelf()[0].name, "draft.txt");
    model.addToShelf({folder / "final.txt"});
    EXPECT_EQ(model.shelf().size(), 1U);
}

// After a move into another folder, the old bookmark no longer resolves. That item stays on the
// shelf, and adding the file at its new place creates a second item.
TEST(AppModelShelf, AnItemThatNoLongerResolvesStaysAndIsLeftOutOfTheDuplicateCheck) {
    TemporaryFolder folder;
    writeFile(folder / "report.pdf", "x");
    fs::create_directories(folder / "archive");
    ModelHarness harness;
    AppModel& model = harness.make();
    model.addToShelf({folder / "report.pdf"});
    fs::rename(folder / "report.pdf", folder / "archive" / "report.pdf");
    EXPECT_EQ(AppModel::resolve(model.shelf()[0]), std::nullopt);
    model.addToShelf({folder / "archive" / "report.pdf"});
    ASSERT_EQ(model.shelf().size(), 2U);
    EXPECT_EQ(AppModel::resolve(model.shelf()[1]), folder / "archive" / "report.pdf");
}

// Removing an item that is no longer present changes nothing, but it still writes once.
TEST(AppModelShelf, RemovingKeepsTheOrderAndAlwaysSaves) {
    TemporaryFolder folder;
    for (const char* name : {"1", "2", "3"}) {
        writeFile(folder / name, name);
    }
    ModelHarness harness;
    AppModel& model = harness.make();
    model.addToShelf({folder / "1", folder / "2", folder / "3"});
    const ShelfItem middle = model.shelf()[1];
    model.removeFromShelf(middle);
    EXPECT_EQ(names(model.shelf()), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(savedShelf(*harness.defaults), model.shelf());
    const int writes = harness.defaults->writes;
    model.removeFromShelf(middle);
    EXPECT_EQ(names(model.shelf()), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(harness.defaults->writes, writes + 1);
}

// Items added as y then x are saved and reloaded in that order, unchanged.
TEST(AppModelShelf, SavedShelfComesBackInOrder) {
    TemporaryFolder folder;
    writeFile(folder / "x", "x");
    writeFile(folder / "y", "y");
    std::vector<ShelfItem> saved;
    {
        ModelHarness harness;
        AppModel& model = harness.make();
        model.addToShelf({folder / "y", folder / "x"});
        saved = model.shelf();
    }
    ModelHarness harness;
    harness.defaults->values["shelf"] = MemoryDefaults::Data{*Shelf::json(saved)};
    EXPECT_EQ(harness.make().shelf(), saved);
}

// The name byte \xe9 on its own is not valid UTF-8, so the displayed name carries the UTF-8
// replacement character. The JSON still saves, and resolve() returns the original path bytes.
TEST(AppModelShelf, AFileNameThatIsNotUtf8IsShownWithReplacementsAndTheShelfStillSaves) {
    TemporaryFolder folder;
    const fs::path odd = folder / std::string("caf\xe9.txt");
    writeFile(odd, "x");
    ModelHarness harness;
    AppModel& model = harness.make();
    model.addToShelf({odd});
    ASSERT_EQ(model.shelf().size(), 1U);
    EXPECT_EQ(model.shelf()[0].name, "caf\xef\xbf\xbd.txt");
    EXPECT_EQ(savedShelf(*harness.defaults), model.shelf());
    EXPECT_EQ(AppModel::resolve(model.shelf()[0]), odd);
}
