#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

using namespace orlavo;
using orlavo::test::readFile;
using orlavo::test::TemporaryFolder;
using orlavo::test::writeFile;

namespace {

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::size_t entriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

TEST(Files, ReadTellsMissingFromUnreadable) {
    TemporaryFolder folder;
    writeFile(folder / "a.json", "{}");
    std::filesystem::create_directory(folder / "dir");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    writeFile(folder / "plain", "x");

    EXPECT_EQ(Files::read(folder / "a.json").status, Files::ReadStatus::ok);
    EXPECT_EQ(Files::read(folder / "a.json").bytes, "{}");
    EXPECT_EQ(Files::read(folder / "none").status, Files::ReadStatus::missing);
    EXPECT_EQ(Files::read(folder / "plain" / "below").status, Files::ReadStatus::missing);
    EXPECT_EQ(Files::read(folder / "dir").status, Files::ReadStatus::unreadable);
    // A FIFO is never read: it could block forever.
    EXPECT_EQ(Files::read(folder / "fifo").status, Files::ReadStatus::unreadable);
    EXPECT_EQ(Files::read(folder / "a.json", 1).status, Files::ReadStatus::unreadable);
}

TEST(Files, ReadOfAFileWithoutPermissionIsUnreadable) {
    TemporaryFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    writeFile(folder / "secret", "x");
    std::filesystem::permissions(folder / "secret", std::filesystem::perms::none);
    EXPECT_TRUE(orlavo::test::runUnprivileged(
        [&] { return Files::read(folder / "secret").status == Files::ReadStatus::unreadable; }));
}

TEST(Files, WriteAtomicallyReplacesAndKeepsPermissionBits) {
    TemporaryFolder folder;
    const auto target = folder / "settings.json";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(Files::writeAtomically(target, "new", Files::Durability::flushed));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(Files, WriteAtomicallyCreatesANewFileUnderTheUmask) {
    TemporaryFolder folder;
    const mode_t previous = ::umask(027);
    const bool written = Files::writeAtomically(folder / "new.json", "{}", Files::Durability::relaxed);
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(folder / "new.json"), "{}");
    EXPECT_EQ(modeOf(folder / "new.json"), 0640u);
}

TEST(Files, WriteAtomicallyWritesThroughSymbolicLinks) {
    TemporaryFolder folder;
    writeFile(folder / "dotfiles" / "settings.json", "old");
    ::chmod((folder / "dotfiles" / "settings.json").c_str(), 0600);
    std::filesystem::create_directory(folder / "home");
    std::filesystem::create_symlink("../dotfiles/settings.json", folder / "home" / "middle.json");
    std::filesystem::create_symlink(folder / "home" / "middle.json", folder / "home" / "settings.json");

    ASSERT_TRUE(Files::writeAtomically(folder / "home" / "settings.json", "new", Files::Durability::flushed));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "home" / "settings.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "home" / "middle.json"));
    EXPECT_EQ(readFile(folder / "dotfiles" / "settings.json"), "new");
    EXPECT_EQ(modeOf(folder / "dotfiles" / "settings.json"), 0600u);
    EXPECT_EQ(entriesIn(folder / "dotfiles"), 1u);
}

TEST(Files, WriteAtomicallyFailsWithoutTouchingTheTarget) {
    TemporaryFolder folder;
    EXPECT_FALSE(Files::writeAtomically(folder / "missing" / "x.json", "{}", Files::Durability::relaxed));
    std::filesystem::create_directory(folder / "taken");
    EXPECT_FALSE(Files::writeAtomically(folder / "taken", "{}", Files::Durability::relaxed));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(Files, CopyWithoutReplacingKeepsAnExistingCopy) {
    TemporaryFolder folder;
    writeFile(folder / "source", "first");
    ::chmod((folder / "source").c_str(), 0604);
    ASSERT_TRUE(Files::copyWithoutReplacing(folder / "source", folder / "backup"));
    EXPECT_EQ(readFile(folder / "backup"), "first");
    EXPECT_EQ(modeOf(folder / "backup"), 0604u);

    writeFile(folder / "source", "second");
    EXPECT_FALSE(Files::copyWithoutReplacing(folder / "source", folder / "backup"));
    EXPECT_EQ(readFile(folder / "backup"), "first");
    EXPECT_FALSE(Files::copyWithoutReplacing(folder / "absent", folder / "other"));
    EXPECT_EQ(entriesIn(folder.path()), 2u);
}
