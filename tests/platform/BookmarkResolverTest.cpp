#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <sys/stat.h>

#include "platform/BookmarkResolver.h"
#include "support/TemporaryFolder.h"

using namespace orlavo;
using namespace orlavo::test;
namespace fs = std::filesystem;

namespace {

// Counts the searches and does them as the bookmark would.
struct CountedFind {
    int searches = 0;
    BookmarkResolver::Find find() {
        return [this](const FileBookmark& bookmark) {
            ++searches;
            return bookmark.resolve();
        };
    }
};

// An hour from now: every change the test makes has settled by then.
std::timespec anHourOn() {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += 3600;
    return now;
}

} // namespace

TEST(BookmarkResolver, SearchesAVanishedFilesFolderOncePerChangeOfIt) {
    TemporaryFolder folder;
    writeFile(folder / "draft.txt", "x");
    const auto bookmark = FileBookmark::make(folder / "draft.txt");
    ASSERT_TRUE(bookmark);
    CountedFind counted;
    BookmarkResolver resolver(counted.find(), anHourOn);

    // Where it was: no search.
    EXPECT_EQ(resolver.resolve(*bookmark), folder / "draft.txt");
    EXPECT_EQ(counted.searches, 0);

    // Moved to another folder: its inode stays in use, so no new file there takes it.
    fs::create_directory(folder / "elsewhere");
    fs::rename(folder / "draft.txt", folder / "elsewhere" / "draft.txt");
    EXPECT_EQ(resolver.resolve(*bookmark), std::nullopt);
    EXPECT_EQ(resolver.resolve(*bookmark), std::nullopt);
    EXPECT_EQ(counted.searches, 1);

    // Another file comes: the folder changed, so it is searched again.
    writeFile(folder / "other.txt", "y");
    EXPECT_EQ(resolver.resolve(*bookmark), std::nullopt);
    EXPECT_EQ(counted.searches, 2);

    // Renamed in place is found by the search, and kept while the folder stays as it is.
    const auto renamed = FileBookmark::make(folder / "other.txt");
    ASSERT_TRUE(renamed);
    fs::rename(folder / "other.txt", folder / "final.txt");
    EXPECT_EQ(resolver.resolve(*renamed), folder / "final.txt");
    EXPECT_EQ(resolver.resolve(*renamed), folder / "final.txt");
    EXPECT_EQ(counted.searches, 3);
    // Gone from there too: the folder changed again.
    fs::remove(folder / "final.txt");
    EXPECT_EQ(resolver.resolve(*renamed), std::nullopt);
    EXPECT_EQ(counted.searches, 4);
}

// A folder changed within the step of its time stamps may change again under the same stamp: its
// search is not kept.
TEST(BookmarkResolver, AFolderChangedJustNowIsSearchedEachTime) {
    TemporaryFolder folder;
    writeFile(folder / "draft.txt", "x");
    const auto bookmark = FileBookmark::make(folder / "draft.txt");
    ASSERT_TRUE(bookmark);
    fs::remove(folder / "draft.txt");
    struct stat info {};
    ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
    CountedFind counted;
    BookmarkResolver resolver(counted.find(), [&] { return info.st_mtim; });
    EXPECT_EQ(resolver.resolve(*bookmark), std::nullopt);
    EXPECT_EQ(resolver.resolve(*bookmark), std::nullopt);
    EXPECT_EQ(counted.searches, 2);
}
