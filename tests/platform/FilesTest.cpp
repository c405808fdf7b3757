/*
 * Checks the Files helpers that read and write whole files. read and readVersion sort failures
 * into missing and unreadable. writeAtomically replaces a file in one step, keeps its permission
 * bits and writes through links. createWithoutReplacing never overwrites a taken name. readVersion
 * records the bytes, mode, resolved target and a stamp. replaceIfUnchanged takes that Version back
 * and writes only if no other writer changed, replaced or re-pointed the file in between. Most
 * tests also count folder entries to show that no temporary file was left behind.
 */
#include <gtest/gtest.h>

#include <functional>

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

// Masks to the permission bits plus setuid, setgid and sticky, so results compare directly with
// octal modes such as 0640; a failed stat leaves info zeroed and gives 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Counts every entry of one folder without descending; tests use it to prove a write left nothing
// beside its target.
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
    // A path below a regular file counts as missing, not unreadable, although the lookup fails on
    // a file rather than a folder.
    EXPECT_EQ(Files::read(folder / "plain" / "below").status, Files::ReadStatus::missing);
    // A folder exists, but it cannot be read as a file, so it is reported unreadable rather than
    // missing.
    EXPECT_EQ(Files::read(folder / "dir").status, Files::ReadStatus::unreadable);
    // A FIFO is never read: it could block forever.
    EXPECT_EQ(Files::read(folder / "fifo").status, Files::ReadStatus::unreadable);
    // Passing 1 as the second argument turns the same two-byte file that read fine above into
    // unreadable.
    EXPECT_EQ(Files::read(folder / "a.json", 1).status, Files::ReadStatus::unreadable);
}

// The folder is opened to others and the file is stripped of every permission. The read then runs
// through runUnprivileged, because a root process would read the file regardless of its bits.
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
    // The replacement keeps the 0640 of the file it replaces instead of taking fresh bits, even
    // though it is a new file put in place.
    ASSERT_TRUE(Files::writeAtomically(target, "new", Files::Durability::flushed));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(Files, WriteAtomicallyCreatesANewFileUnderTheUmask) {
    TemporaryFolder folder;
    // The umask is restored before the ASSERT so a failure cannot leak it. The expected 0640
    // equals 0666 with the 027 bits cleared.
    const mode_t previous = ::umask(027);
    const bool written = Files::writeAtomically(folder / "new.json", "{}", Files::Durability::relaxed);
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(readFile(folder / "new.json"), "{}");
    EXPECT_EQ(modeOf(folder / "new.json"), 0640u);
}

TEST(Files, WriteAtomicallyWritesThroughSymbolicLinks) {
    TemporaryFolder folder;
    // home/settings.json links to home/middle.json, which links by a relative path to
    // dotfiles/settings.json. The write must reach that final file, keep both links as links, keep
    // the 0600 mode and leave no extra entry in dotfiles.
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
    // A missing parent folder fails, and so does a name held by a folder, which stays a folder;
    // only that folder is left in the test folder.
    EXPECT_FALSE(Files::writeAtomically(folder / "missing" / "x.json", "{}", Files::Durability::relaxed));
    std::filesystem::create_directory(folder / "taken");
    EXPECT_FALSE(Files::writeAtomically(folder / "taken", "{}", Files::Durability::relaxed));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(Files, CreateWithoutReplacingNeverTakesAnExistingName) {
    TemporaryFolder folder;
    // The first call makes the file with exactly the 0604 it was given. A second call on the same
    // name gives changed and leaves "first" in place.
    ASSERT_EQ(Files::createWithoutReplacing(folder / "backup", "first", 0604u, Files::Durability::flushed),
              Files::Outcome::done);
    EXPECT_EQ(readFile(folder / "backup"), "first");
    EXPECT_EQ(modeOf(folder / "backup"), 0604u);

    EXPECT_EQ(Files::createWithoutReplacing(folder / "backup", "second", 0600u, Files::Durability::flushed),
              Files::Outcome::changed);
    EXPECT_EQ(readFile(folder / "backup"), "first");
    // Not even through a dangling link.
    std::filesystem::create_symlink(folder / "nowhere", folder / "link");
    // A dangling link counts as a taken name, so the call gives changed and creates nothing at the
    // link's target.
    EXPECT_EQ(Files::createWithoutReplacing(folder / "link", "x", std::nullopt, Files::Durability::relaxed),
              Files::Outcome::changed);
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
    EXPECT_EQ(Files::createWithoutReplacing(folder / "missing" / "x", "x", std::nullopt,
                                            Files::Durability::relaxed),
              Files::Outcome::failed);
    // Only backup and link remain, so neither the refused nor the failed call left a file.
    EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(Files, ReadVersionTellsMissingFromUnreadable) {
    TemporaryFolder folder;
    writeFile(folder / "a.json", "{}");
    ::chmod((folder / "a.json").c_str(), 0640);
    std::filesystem::create_directory(folder / "dir");
    // Version carries the bytes, the mode bits and a stamp whose size, 2, matches the two bytes of
    // "{}".
    const Files::Version read = Files::readVersion(folder / "a.json");
    EXPECT_EQ(read.status, Files::ReadStatus::ok);
    EXPECT_EQ(read.bytes, "{}");
    EXPECT_EQ(read.mode, 0640u);
    EXPECT_EQ(read.stamp.size, 2u);
    EXPECT_EQ(Files::readVersion(folder / "none").status, Files::ReadStatus::missing);
    EXPECT_EQ(Files::readVersion(folder / "dir").status, Files::ReadStatus::unreadable);
    EXPECT_EQ(Files::readVersion(folder / "a.json", 1).status, Files::ReadStatus::unreadable);
    // A Version whose status is unreadable cannot drive a replacement, so the call fails outright.
    EXPECT_EQ(Files::replaceIfUnchanged(Files::readVersion(folder / "dir"), "x", Files::Durability::relaxed),
              Files::Outcome::failed);
}

TEST(Files, ReplaceIfUnchangedReplacesTheFileItRead) {
    TemporaryFolder folder;
    const auto target = folder / "settings.json";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0600);
    const Files::Version read = Files::readVersion(target);
    // The replacement goes through and keeps the 0600 the file had when it was read.
    ASSERT_EQ(Files::replaceIfUnchanged(read, "new", Files::Durability::flushed), Files::Outcome::done);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0600u);
    // That version is gone now.
    EXPECT_EQ(Files::replaceIfUnchanged(read, "newer", Files::Durability::flushed), Files::Outcome::changed);
    // The refused write left "new" in place and no temporary file.
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

// Each case reads settings.json through a link with readVersion, lets one writer act, then expects
// replaceIfUnchanged to refuse with changed and leave the writer's content.
TEST(Files, ReplaceIfUnchangedLeavesWhatAnotherWriterPutThere) {
    // Each writer acts between the read and the replacement.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> writer;
        std::string expected;
    };
    const Case cases[] = {
        {"renames another file over it",
         [](const std::filesystem::path& path) {
             writeFile(path.string() + ".tmp", "theirs");
             std::filesystem::rename(path.string() + ".tmp", path);
         },
         "theirs"},
        // Same size, within the same tick of the file system's clock.
        {"rewrites it in place", [](const std::filesystem::path& path) { writeFile(path, "abd"); }, "abd"},
        {"deletes and re-creates it",
         [](const std::filesystem::path& path) {
             // The new file has the same three bytes as the old one, so only its identity differs
             // from what was read.
             std::filesystem::remove(path);
             writeFile(path, "abc");
         },
         "abc"},
        {"changes its permissions", [](const std::filesystem::path& path) { ::chmod(path.c_str(), 0644); },
         "abc"},
        {"points the link elsewhere",
         [](const std::filesystem::path& path) {
             // settings.json itself is not touched; only the link now names other, so the content
             // check still sees abc while the folder holds three entries.
             writeFile(path.parent_path() / "other", "abc");
             std::filesystem::remove(path.parent_path() / "link");
             std::filesystem::create_symlink("other", path.parent_path() / "link");
         },
         "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        writeFile(folder / "settings.json", "abc");
        ::chmod((folder / "settings.json").c_str(), 0600);
        // Reading through the link records the resolved file in Version::target, which the next
        // line checks.
        std::filesystem::create_symlink("settings.json", folder / "link");
        const Files::Version read = Files::readVersion(folder / "link");
        ASSERT_EQ(read.target, folder / "settings.json");
        c.writer(folder / "settings.json");
        EXPECT_EQ(Files::replaceIfUnchanged(read, "ours", Files::Durability::relaxed),
                  Files::Outcome::changed);
        EXPECT_EQ(readFile(folder / "settings.json"), c.expected);
        // There are three entries when the link case added other, and otherwise just the file and
        // the link.
        EXPECT_EQ(entriesIn(folder.path()), std::filesystem::exists(folder / "other") ? 3u : 2u);
    }
}

// A Version read while the file was missing permits creation only while the name is still free.
// Once another writer makes the file, the call gives changed. After that file is removed, the same
// Version creates the file under the umask, giving 0640 for 027.
TEST(Files, ReplaceIfUnchangedCreatesAMissingFileOnlyWhileItIsMissing) {
    TemporaryFolder folder;
    const auto target = folder / "settings.json";
    const Files::Version missing = Files::readVersion(target);
    ASSERT_EQ(missing.status, Files::ReadStatus::missing);
    writeFile(target, "theirs");
    EXPECT_EQ(Files::replaceIfUnchanged(missing, "ours", Files::Durability::relaxed),
              Files::Outcome::changed);
    EXPECT_EQ(readFile(target), "theirs");

    std::filesystem::remove(target);
    const mode_t previous = ::umask(027);
    const auto outcome = Files::replaceIfUnchanged(missing, "ours", Files::Durability::relaxed);
    ::umask(previous);
    EXPECT_EQ(outcome, Files::Outcome::done);
    EXPECT_EQ(readFile(target), "ours");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}
