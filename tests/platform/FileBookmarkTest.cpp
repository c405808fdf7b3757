/*
 * Checks FileBookmark, which keeps a file's standardised absolute path and lets resolve find the
 * file again after a rename within the same folder. Each test makes files in a TemporaryFolder,
 * bookmarks one with make, changes the file system and compares what resolve gives. The stored
 * bytes from data are checked both to round trip through fromData and to be refused when damaged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "platform/FileBookmark.h"
#include "support/TemporaryFolder.h"

using namespace orlavo;
using namespace orlavo::test;
namespace fs = std::filesystem;

TEST(FileBookmark, StoredFormRoundTripsAndRejectsDamage) {
    TemporaryFolder folder;
    writeFile(folder / "notes.txt", "hello");
    const auto bookmark = FileBookmark::make(folder / "notes.txt");
    ASSERT_TRUE(bookmark);
    const std::string data = bookmark->data();
    EXPECT_EQ(data.substr(0, 4), "OBM1");
    EXPECT_EQ(FileBookmark::fromData(data), bookmark);

    // The first 20 bytes serve as a header. fromData must refuse each of these: nothing at all,
    // the header alone, a wrong tag, a relative path, a path with an embedded NUL, and bytes cut
    // one short of the header.
    const std::string header = data.substr(0, 20);
    const std::string damaged[] = {
        "",
        header,
        "XBM1" + data.substr(4),
        header + "relative/path",
        header + std::string("/a\0b", 4),
        data.substr(0, 19),
    };
    for (const std::string& bytes : damaged) {
        // The size names the failing case, because the bytes themselves may be empty or hold a
        // NUL.
        EXPECT_FALSE(FileBookmark::fromData(bytes)) << bytes.size();
    }
}

TEST(FileBookmark, KeepsTheStandardisedAbsolutePath) {
    TemporaryFolder folder;
    writeFile(folder / "a" / "file", "x");
    // The '.' and the '..' that undoes the second 'a' both fall away, leaving folder/a/file.
    const auto bookmark = FileBookmark::make(folder / "a" / "." / ".." / "a" / "file");
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmark->path, folder / "a" / "file");

    const auto folderBookmark = FileBookmark::make((folder / "a").string() + "/");
    ASSERT_TRUE(folderBookmark);
    EXPECT_EQ(folderBookmark->path, folder / "a");

    // The working folder is restored before the ASSERT, which could otherwise return early and
    // leave it changed for later tests.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    const auto relative = FileBookmark::make("a/file");
    fs::current_path(previous);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->path, folder / "a" / "file");

    EXPECT_FALSE(FileBookmark::make(folder / "missing"));
    EXPECT_FALSE(FileBookmark::make(""));
}

TEST(FileBookmark, FollowsARenameInPlaceButNotAMoveElsewhere) {
    TemporaryFolder folder;
    writeFile(folder / "draft.txt", "text");
    writeFile(folder / "other.txt", "other");
    fs::create_directories(folder / "elsewhere");
    // other.txt gives the folder a second file, which resolve must not pick after the rename.
    const auto bookmark = FileBookmark::make(folder / "draft.txt");
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(bookmark->resolve(), folder / "draft.txt");

    fs::rename(folder / "draft.txt", folder / "final.txt");
    EXPECT_EQ(bookmark->resolve(), folder / "final.txt");
    // A stored copy resolves the same way.
    EXPECT_EQ(FileBookmark::fromData(bookmark->data())->resolve(), folder / "final.txt");

    fs::rename(folder / "final.txt", folder / "elsewhere" / "final.txt");
    EXPECT_EQ(bookmark->resolve(), std::nullopt);
}

TEST(FileBookmark, ThePathWinsWhileSomethingIsThere) {
    TemporaryFolder folder;
    writeFile(folder / "doc.txt", "v1");
    const auto bookmark = FileBookmark::make(folder / "doc.txt");
    ASSERT_TRUE(bookmark);
    // An editor that saves by writing a new file and renaming it over the old one.
    fs::rename(folder / "doc.txt", folder / "doc.txt~");
    writeFile(folder / "doc.txt", "v2");
    EXPECT_EQ(bookmark->resolve(), folder / "doc.txt");
}

TEST(FileBookmark, GoneFileOrFolderIsMissing) {
    TemporaryFolder folder;
    writeFile(folder / "sub" / "gone.txt", "x");
    const auto bookmark = FileBookmark::make(folder / "sub" / "gone.txt");
    ASSERT_TRUE(bookmark);
    fs::remove(folder / "sub" / "gone.txt");
    EXPECT_EQ(bookmark->resolve(), std::nullopt);
    fs::remove(folder / "sub");
    EXPECT_EQ(bookmark->resolve(), std::nullopt);
}

// The link itself is bookmarked and not its target, so after the rename resolve gives the new link
// name rather than target.txt.
TEST(FileBookmark, ALinkIsBookmarkedAsItself) {
    TemporaryFolder folder;
    writeFile(folder / "target.txt", "x");
    fs::create_symlink(folder / "target.txt", folder / "link");
    const auto bookmark = FileBookmark::make(folder / "link");
    ASSERT_TRUE(bookmark);
    fs::rename(folder / "link", folder / "renamed-link");
    EXPECT_EQ(bookmark->resolve(), folder / "renamed-link");
}
