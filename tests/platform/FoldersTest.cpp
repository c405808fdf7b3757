/*
 * Checks Folders::walkFiles and Folders::list. walkFiles descends from a root, asks a filter about
 * each file name, and calls back with the folder, name and modification time of the ones kept. The
 * walked helper turns those calls into sorted paths relative to the root. list returns every entry
 * of a single folder together with whether it is a folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

using namespace orlavo;
namespace fs = std::filesystem;

namespace {

// Keeps names ending in .log and marks any entry reported without a modification time. A false
// return from walkFiles shows as the single line "(not listed)". Sorting removes any dependence on
// the order of the walk.
std::vector<std::string> walked(const fs::path& root) {
    std::vector<std::string> files;
    const bool listed = Folders::walkFiles(
        root, [](std::string_view name) { return name.ends_with(".log"); },
        [&](const fs::path& folder, std::string_view name, std::optional<timespec> modified) {
            files.push_back((folder / name).lexically_relative(root).string() + (modified ? "" : " (no time)"));
        });
    if (!listed) {
        files.push_back("(not listed)");
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(Folders, WalkSkipsHiddenNamesAndLinkedFolders) {
    test::TemporaryFolder root;
    for (const char* file :
         {"a.log", "a.txt", "x/b.log", "x/y/z/c.log", ".hidden.log", ".secret/d.log", "x/.e.log"}) {
        test::writeFile(root / file, "x");
    }
    test::TemporaryFolder elsewhere;
    test::writeFile(elsewhere / "f.log", "x");
    fs::create_directory_symlink(elsewhere.path(), root / "linked");
    // A link to a file is an entry like any other; a dangling one has no time.
    fs::create_symlink(root / "a.log", root / "link.log");
    fs::create_symlink(root / "missing", root / "dangling.log");
    fs::create_directories(root / "folder.log");

    // Names starting with a dot are skipped at every depth, the folder reached through a link is
    // not entered, and folder.log is left out although its name passes the filter.
    EXPECT_EQ(walked(root.path()), (std::vector<std::string>{"a.log", "dangling.log (no time)", "link.log",
                                                             "x/b.log", "x/y/z/c.log"}));
    // A missing root and a root that is a file both make walkFiles return false.
    EXPECT_EQ(walked(root / "missing"), std::vector<std::string>{"(not listed)"});
    EXPECT_EQ(walked(root / "a.log"), std::vector<std::string>{"(not listed)"});
}

TEST(Folders, WalkPassesOverFoldersItCannotList) {
    test::TemporaryFolder root;
    test::writeFile(root / "open" / "a.log", "x");
    test::writeFile(root / "closed" / "b.log", "x");
    // The root and open stay listable by others, and closed gets no permissions at all. Run
    // without privileges, the walk still reports open/a.log and passes over closed, while walking
    // closed itself gives false.
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "open", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "open" / "a.log", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(root / "closed", fs::perms::none);
    EXPECT_TRUE(test::runUnprivileged([&] {
        return walked(root.path()) == std::vector<std::string>{"open/a.log"} &&
               walked(root / "closed") == std::vector<std::string>{"(not listed)"};
    }));
}

// Unlike walkFiles, list keeps hidden names and reports a link to a folder as not a folder.
TEST(Folders, ListGivesEveryEntryWithItsKind) {
    test::TemporaryFolder root;
    test::writeFile(root / ".hidden", "x");
    test::writeFile(root / "file", "x");
    fs::create_directories(root / "folder");
    fs::create_directory_symlink(root / "folder", root / "link");
    auto entries = Folders::list(root.path());
    ASSERT_TRUE(entries);
    std::vector<std::pair<std::string, bool>> found;
    for (const Folders::Entry& entry : *entries) {
        found.emplace_back(entry.name, entry.isFolder);
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<std::string, bool>>{
                         {".hidden", false}, {"file", false}, {"folder", true}, {"link", false}}));
    // A file and a missing path both give an empty result rather than an empty list.
    EXPECT_FALSE(Folders::list(root / "file"));
    EXPECT_FALSE(Folders::list(root / "missing"));
}
