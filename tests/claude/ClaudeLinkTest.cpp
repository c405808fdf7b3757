/*
 * Checks that ClaudeLink reports the right state for Claude Code's settings under a temporary home
 * folder. It also checks that the link installs and removes its status line command while keeping
 * every other key, the file's mode, a one-time byte backup and a symbolic link in place. Settings
 * it can't parse, can't read or can't write back to the same values must be left byte for byte.
 * The fixture makes a fresh link for each check. `linkWith` hooks a callback that runs right after
 * each read of an edit, so another writer can save between the link's read and its write. The race
 * tests then expect the edit to retry, keep the writer's keys and back up the bytes the first
 * attempt judged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

#include "claude/ClaudeLink.h"
#include "core/JsonValue.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

using namespace orlavo;
using orlavo::test::readFile;
using orlavo::test::TemporaryFolder;
using orlavo::test::writeFile;
using State = ClaudeLink::State;

namespace {

// A normal install path, not a temporary one; its quoted command appears verbatim in the
// pretty-printed file expected by ConnectKeepsOtherKeysAndBacksUpOnce.
constexpr const char* kExecutable = "/opt/Orlavo/bin/Orlavo";

// Another program saving Claude Code's settings while the link edits them.
enum class Save { renameOver, inPlace, deleteAndCreate };

// Three ways a save can look from outside: a new file renamed over the path, the same path written
// again, or a gap in which the path is missing before the new file appears.
void save(Save how, const std::filesystem::path& path, std::string_view bytes) {
    switch (how) {
    case Save::renameOver:
        writeFile(path.string() + ".editor-tmp", bytes);
        std::filesystem::rename(path.string() + ".editor-tmp", path);
        return;
    case Save::inPlace:
        writeFile(path, bytes);
        return;
    case Save::deleteAndCreate:
        std::filesystem::remove(path);
        writeFile(path, bytes);
        return;
    }
}

// Labels for SCOPED_TRACE; the final return is reached only by a value outside the three
// enumerators.
const char* nameOf(Save how) {
    switch (how) {
    case Save::renameOver:
        return "renames over";
    case Save::inPlace:
        return "rewrites in place";
    case Save::deleteAndCreate:
        return "deletes and re-creates";
    }
    return "";
}

// The user's keys, with a value of `model` that keeps the file's size, so a rewrite in place
// can't be told by its size.
nlohmann::json userSettings(int trial) {
    // `m%03d` of `trial % 1000` is always four characters plus the terminator, so it fits in 8.
    // For example, trial 7 gives "m007" and trial 1234 gives "m234", so every trial's file has the
    // same size.
    char model[8];
    std::snprintf(model, sizeof model, "m%03d", trial % 1000);
    return {{"model", model},
            {"permissions", {{"allow", {"Bash(git status)", "Read(~/src/**)"}}}},
            {"env", {{"EDITOR", "vim"}}},
            {"cleanupPeriodDays", 30}};
}

// What the other writer saves over `settings`: every other trial it adds a key, otherwise it only
// changes a value and keeps the size.
nlohmann::json theirSave(nlohmann::json settings, int trial) {
    // Takes the next trial's model, so trial 5 turns "m005" into "m006" and trial 999 wraps to
    // "m000"; the length never changes.
    settings["model"] = userSettings(trial + 1)["model"];
    // Even trials add a key and change the size, odd ones keep it, so half the saves can't be
    // spotted by size alone.
    if (trial % 2 == 0) {
        settings["theme"] = "dark";
    }
    return settings;
}

// The race tests run every kind of save kTrials times each and count lost keys rather than failing
// on the first.
constexpr Save kEverySave[] = {Save::renameOver, Save::inPlace, Save::deleteAndCreate};
constexpr int kTrials = 100;

class ClaudeLinkTest : public ::testing::Test {
  protected:
    // Each call makes a new link over the same home, so a later check is made by a different
    // object than the one that edited the file.
    ClaudeLink link(std::string executable = kExecutable, bool demo = false) const {
        return ClaudeLink({home.path(), std::move(executable), demo});
    }
    // A link with another writer that acts right after each read of an edit.
    ClaudeLink linkWith(std::function<void(int attempt)> afterRead) const {
        // The callback gets the attempt index, starting at 0 for the first read.
        return ClaudeLink({home.path(), kExecutable, false}, std::move(afterRead));
    }
    // A link with another writer that saves once, right after the first read; `reads` counts the
    // reads of the edit.
    ClaudeLink linkSavingOnce(Save how, const nlohmann::json& theirs, int* reads = nullptr) const {
        // The JSON is dumped once into the capture. After an edit, `*reads` holds the last attempt
        // plus one, so 2 means exactly one retry followed the save.
        return linkWith([this, how, bytes = theirs.dump(), reads](int attempt) {
            if (reads) {
                *reads = attempt + 1;
            }
            if (attempt == 0) {
                save(how, settings(), bytes);
            }
        });
    }
    // The statusLine object connect is expected to write for the default executable.
    nlohmann::json ownStatusLine() const {
        return {{"type", "command"}, {"command", link().statusLineCommand()}};
    }
    std::filesystem::path claudeFolder() const { return home / ".claude"; }
    std::filesystem::path settings() const { return claudeFolder() / "settings.json"; }
    std::filesystem::path backup() const { return claudeFolder() / "settings.json.orlavo-backup"; }

    void writeSettings(std::string_view bytes) const { writeFile(settings(), bytes); }
    void writeCommand(const std::string& command) const {
        writeSettings(nlohmann::json{{"statusLine", {{"type", "command"}, {"command", command}}}}.dump());
    }
    // Dereferences the parse result unchecked, so callers use it only when the file holds valid
    // JSON.
    nlohmann::json settingsJson() const { return *parseJsonDocument(readFile(settings())); }

    TemporaryFolder home;
};

// Keeps the permission, setuid, setgid and sticky bits. The stat result is ignored, so a missing
// path yields 0 from the zeroed struct.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST_F(ClaudeLinkTest, LocationsFollowTheHomeFolder) {
    EXPECT_EQ(link().settings(), home / ".claude/settings.json");
    EXPECT_EQ(link().file(), home / ".local/share/Orlavo/claude-limits.json");
}

// Per the table, paths under /Volumes/, containing AppTranslocation or under /tmp/.mount_ are
// temporary. The match is exact in case and position, so "/volumes", a Volumes folder deeper in
// the path and "mount_" without the dot are not.
TEST_F(ClaudeLinkTest, TemporaryLocations) {
    const std::pair<const char*, bool> cases[] = {
        {"/Volumes/Orlavo/Orlavo.app/Contents/MacOS/Orlavo", true},
        {"/private/var/folders/x/AppTranslocation/y/Orlavo", true},
        {"/tmp/.mount_OrlavoX1/usr/bin/Orlavo", true},
        {"/volumes/Orlavo/Orlavo", false},
        {"/home/u/Volumes/Orlavo", false},
        {"/tmp/mount_x/Orlavo", false},
        {kExecutable, false},
    };
    for (const auto& [path, temporary] : cases) {
        EXPECT_EQ(link(path).temporaryLocation(), temporary) << path;
    }
}

// The path is single-quoted for a shell; an embedded quote becomes '\'' and an empty path still
// yields a quoted empty word.
TEST_F(ClaudeLinkTest, CommandQuotesThePath) {
    EXPECT_EQ(link().statusLineCommand(), "'/opt/Orlavo/bin/Orlavo' --statusline");
    EXPECT_EQ(link("/home/o'neil/Orlavo").statusLineCommand(), "'/home/o'\\''neil/Orlavo' --statusline");
    EXPECT_EQ(link("").statusLineCommand(), "'' --statusline");
}

// A missing file, or a statusLine that isn't an object, is available. An unparsable file, a
// non-object top level or an object statusLine whose command is absent, not a string or foreign is
// otherStatusLine. A command counts as another copy only if it ends in " --statusline" and
// contains "Orlavo" with that exact case. Seen from a temporary copy, every state except
// otherStatusLine becomes needsMove.
TEST_F(ClaudeLinkTest, StateTable) {
    const std::string own = link().statusLineCommand();
    const std::string temporary = "/tmp/.mount_Orlavo/usr/bin/Orlavo";
    struct Case {
        const char* name;
        std::optional<std::string> settings; // nothing: no settings file
        State fromNormal;
        State fromTemporary;
    };
    const Case cases[] = {
        {"no settings file", std::nullopt, State::available, State::needsMove},
        {"empty object", "{}", State::available, State::needsMove},
        {"other keys only", R"({"model":"opus"})", State::available, State::needsMove},
        {"statusLine a string", R"({"statusLine":"x"})", State::available, State::needsMove},
        {"statusLine a number", R"({"statusLine":4})", State::available, State::needsMove},
        {"not JSON", "{", State::otherStatusLine, State::otherStatusLine},
        {"top level an array", "[]", State::otherStatusLine, State::otherStatusLine},
        {"empty file", "", State::otherStatusLine, State::otherStatusLine},
        {"no command", R"({"statusLine":{"type":"command"}})", State::otherStatusLine,
         State::otherStatusLine},
        {"command not a string", R"({"statusLine":{"command":5}})", State::otherStatusLine,
         State::otherStatusLine},
        {"foreign command", R"({"statusLine":{"command":"~/bin/line.sh --statusline"}})",
         State::otherStatusLine, State::otherStatusLine},
        {"product word, other suffix", R"({"statusLine":{"command":"'/opt/Orlavo' --status"}})",
         State::otherStatusLine, State::otherStatusLine},
        {"product word in lower case", R"({"statusLine":{"command":"'/opt/orlavo' --statusline"}})",
         State::otherStatusLine, State::otherStatusLine},
        {"another copy", R"({"statusLine":{"command":"'/usr/bin/Orlavo' --statusline"}})", State::moved,
         State::needsMove},
        {"this copy", nlohmann::json{{"statusLine", {{"command", own}}}}.dump(), State::connected,
         State::needsMove},
    };
    // Without the folder every case would report noClaude instead.
    std::filesystem::create_directories(claudeFolder());
    for (const Case& c : cases) {
        // Cleared before each case so "no settings file" really has none and a case never sees the
        // previous bytes.
        std::filesystem::remove(settings());
        if (c.settings) {
            writeSettings(*c.settings);
        }
        EXPECT_EQ(link().state(), c.fromNormal) << c.name;
        EXPECT_EQ(link(temporary).state(), c.fromTemporary) << c.name;
    }
}

// A copy recognizes its own command by exact match even when the path lacks the product word,
// while another copy sees that same command as foreign.
TEST_F(ClaudeLinkTest, TheCommandThisCopyInstallsIsOursWhateverItsPath) {
    // An installed copy renamed so its path lacks the product word.
    const ClaudeLink renamed = link("/opt/tools/bin/usage-island");
    writeCommand(renamed.statusLineCommand());
    EXPECT_EQ(renamed.state(), State::connected);
    EXPECT_EQ(link().state(), State::otherStatusLine);
    ASSERT_TRUE(renamed.disconnect());
    EXPECT_EQ(renamed.state(), State::available);
    ASSERT_TRUE(renamed.connect());
    EXPECT_EQ(renamed.state(), State::connected);
}

// noClaude holds both when ~/.claude is missing and when it is a regular file. Demo mode reports
// available but connect still fails.
TEST_F(ClaudeLinkTest, NoClaudeFolderAndDemo) {
    EXPECT_EQ(link().state(), State::noClaude);
    writeFile(home / ".claude", "a file, not a folder");
    EXPECT_EQ(link().state(), State::noClaude);
    EXPECT_EQ(link(kExecutable, true).state(), State::available);
    EXPECT_FALSE(link(kExecutable, true).connect());
    EXPECT_FALSE(link().connect());
}

// With no prior settings file there is nothing to back up, so none is made.
TEST_F(ClaudeLinkTest, ConnectCreatesTheSettingsWithoutABackup) {
    std::filesystem::create_directories(claudeFolder());
    ASSERT_TRUE(link().connect());
    EXPECT_EQ(settingsJson(), (nlohmann::json{{"statusLine", ownStatusLine()}}));
    EXPECT_FALSE(std::filesystem::exists(backup()));
    EXPECT_EQ(link().state(), State::connected);
}

// The backup is a byte copy that keeps mode 0600. The rewrite sorts keys, indents by two spaces
// and leaves '/' unescaped.
TEST_F(ClaudeLinkTest, ConnectKeepsOtherKeysAndBacksUpOnce) {
    const std::string original = R"({"statusLine":"old","z":{"b":1,"a":[1,2.5,"/x"]},"model":"opus"})";
    writeSettings(original);
    ::chmod(settings().c_str(), 0600);

    ASSERT_TRUE(link().connect());
    EXPECT_EQ(readFile(backup()), original);
    EXPECT_EQ(modeOf(backup()), 0600u);
    EXPECT_EQ(modeOf(settings()), 0600u);
    const std::string written = readFile(settings());
    // Pretty-printed, keys sorted, slashes unescaped.
    EXPECT_EQ(written,
              "{\n  \"model\": \"opus\",\n  \"statusLine\": {\n    \"command\": \"'/opt/Orlavo/bin/Orlavo' "
              "--statusline\",\n    \"type\": \"command\"\n  },\n  \"z\": {\n    \"a\": [\n      1,\n      "
              "2.5,\n      \"/x\"\n    ],\n    \"b\": 1\n  }\n}");

    // Connecting again or from another copy leaves the first backup as it was.
    ASSERT_TRUE(link().connect());
    // Connecting when already connected succeeds. A second copy connecting takes the link over, so
    // the first copy then sees moved while the backup stays the original bytes.
    EXPECT_EQ(link().state(), State::connected);
    ASSERT_TRUE(link("/usr/local/bin/Orlavo").connect());
    EXPECT_EQ(readFile(backup()), original);
    EXPECT_EQ(link().state(), State::moved);
}

// A foreign command, a temporary path, a path ending in " (deleted)" and an empty path all make
// connect fail without touching the file or creating a backup.
TEST_F(ClaudeLinkTest, ConnectRefusals) {
    std::filesystem::create_directories(claudeFolder());
    const std::string foreign = R"({"statusLine":{"command":"line.sh"}})";
    writeSettings(foreign);
    EXPECT_FALSE(link().connect());
    EXPECT_EQ(readFile(settings()), foreign);

    writeSettings("{}");
    EXPECT_FALSE(link("/tmp/.mount_x/usr/bin/Orlavo").connect());
    EXPECT_FALSE(link("/Volumes/Orlavo/Orlavo").connect());
    // A replaced binary or an unknown path would install a command that never runs.
    EXPECT_FALSE(link("/opt/Orlavo/bin/Orlavo (deleted)").connect());
    EXPECT_FALSE(link("").connect());
    EXPECT_EQ(readFile(settings()), "{}");
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

// Disconnect removes only the statusLine key and deletes the limits file. Once available, a second
// disconnect fails and the limits file survives.
TEST_F(ClaudeLinkTest, DisconnectRemovesTheLinkAndTheLimitsFile) {
    writeSettings(R"({"model":"opus"})");
    ASSERT_TRUE(link().connect());
    writeFile(link().file(), "{}");

    ASSERT_TRUE(link().disconnect());
    EXPECT_EQ(settingsJson(), (nlohmann::json{{"model", "opus"}}));
    EXPECT_FALSE(std::filesystem::exists(link().file()));
    EXPECT_EQ(link().state(), State::available);
    // Available: refused, and the limits file is kept.
    writeFile(link().file(), "{}");
    EXPECT_FALSE(link().disconnect());
    EXPECT_TRUE(std::filesystem::exists(link().file()));
}

// A link left by another copy (moved) can be disconnected from this one.
TEST_F(ClaudeLinkTest, DisconnectAnotherCopysLink) {
    writeCommand("'/usr/bin/Orlavo' --statusline");
    ASSERT_EQ(link().state(), State::moved);
    ASSERT_TRUE(link().disconnect());
    EXPECT_EQ(link().state(), State::available);
    EXPECT_EQ(link("/Volumes/Orlavo/Orlavo").state(), State::needsMove);
}

// The edit goes through the symbolic link to its target, so the link itself stays. The backup is a
// regular file holding the target's bytes.
TEST_F(ClaudeLinkTest, SettingsBehindASymbolicLinkStayALink) {
    writeFile(home / "dotfiles" / "claude.json", R"({"model":"opus"})");
    std::filesystem::create_directories(claudeFolder());
    std::filesystem::create_symlink("../dotfiles/claude.json", settings());

    ASSERT_TRUE(link().connect());
    EXPECT_TRUE(std::filesystem::is_symlink(settings()));
    EXPECT_EQ(link().state(), State::connected);
    EXPECT_EQ(readFile(backup()), R"({"model":"opus"})");
    EXPECT_FALSE(std::filesystem::is_symlink(backup()));
    ASSERT_TRUE(link().disconnect());
    EXPECT_TRUE(std::filesystem::is_symlink(settings()));
    EXPECT_EQ(*parseJsonDocument(readFile(home / "dotfiles" / "claude.json")),
              (nlohmann::json{{"model", "opus"}}));
}

// A directory at the settings path counts as otherStatusLine, and neither edit may replace it.
TEST_F(ClaudeLinkTest, UnreadableSettingsAreNeverRewritten) {
    // A folder where the file should be: it exists but can't be read.
    std::filesystem::create_directories(settings());
    EXPECT_EQ(link().state(), State::otherStatusLine);
    EXPECT_FALSE(link().connect());
    EXPECT_FALSE(link().disconnect());
    EXPECT_TRUE(std::filesystem::is_directory(settings()));
}

// Home and folder permissions let an unprivileged process reach the folder, while mode 0222 makes
// the settings write-only. Root ignores permission bits, so the checks run in runUnprivileged and
// its lambda's result is asserted.
TEST_F(ClaudeLinkTest, SettingsWithoutReadPermissionAreNeverRewritten) {
    writeCommand(link().statusLineCommand());
    ::chmod(home.path().c_str(), 0755);
    ::chmod(claudeFolder().c_str(), 0777);
    ::chmod(settings().c_str(), 0222);
    const std::string before = readFile(settings());
    EXPECT_TRUE(orlavo::test::runUnprivileged([&] {
        return link().state() == State::otherStatusLine && !link().connect() && !link().disconnect();
    }));
    EXPECT_EQ(readFile(settings()), before);
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(ClaudeLinkTest, DeeplyNestedSettingsAreNotRewritten) {
    // A thousand nested arrays inside one key; the link must treat the file as unreadable rather
    // than rewrite it.
    const std::string deep = R"({"x":)" + std::string(1000, '[') + std::string(1000, ']') + "}";
    writeSettings(deep);
    EXPECT_EQ(link().state(), State::otherStatusLine);
    EXPECT_FALSE(link().connect());
    EXPECT_EQ(readFile(settings()), deep);
}

// unreadable covers bytes that don't parse to an object, including 600 levels of nesting. inexact
// covers bytes that parse but would come back different: an integer past 64 bits, more digits than
// a double keeps, or a repeated key of which only one value survives.
TEST_F(ClaudeLinkTest, SettingsItCantReadOrWriteBackExactlyAreLeftAlone) {
    const std::string own = nlohmann::json(link().statusLineCommand()).dump();
    const std::string statusLine = R"("statusLine":{"type":"command","command":)" + own + "}";
    struct Case {
        const char* name;
        std::string bytes;
        ClaudeLink::Reason reason;
    };
    const Case cases[] = {
        {"not JSON", "{" + statusLine, ClaudeLink::Reason::unreadable},
        {"empty file", "", ClaudeLink::Reason::unreadable},
        {"top level an array", "[{" + statusLine + "}]", ClaudeLink::Reason::unreadable},
        {"nested too deep",
         "{" + statusLine + R"(,"x":)" + std::string(600, '[') + std::string(600, ']') + "}",
         ClaudeLink::Reason::unreadable},
        {"integer beyond 64 bits", "{" + statusLine + R"(,"seed":123456789012345678901234567890})",
         ClaudeLink::Reason::inexact},
        {"more digits than a double keeps", "{" + statusLine + R"(,"ratio":3.14159265358979323846})",
         ClaudeLink::Reason::inexact},
        {"duplicate key", "{" + statusLine + R"(,"model":"opus","model":"haiku"})",
         ClaudeLink::Reason::inexact},
        {"duplicate status line", "{" + statusLine + "," + statusLine + "}", ClaudeLink::Reason::inexact},
    };
    std::filesystem::create_directories(claudeFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.bytes);
        EXPECT_EQ(link().status(), (ClaudeLink::Status{State::otherStatusLine, c.reason}));
        // Written before each case to show that a refused disconnect keeps the limits file.
        writeFile(link().file(), "{}");
        EXPECT_FALSE(link().connect());
        EXPECT_FALSE(link().disconnect());
        EXPECT_EQ(readFile(settings()), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(backup()));
        EXPECT_TRUE(std::filesystem::exists(link().file()));
    }
    // Numbers that print back as the same value are fine.
    const std::string exact =
        R"({"a":18446744073709551615,"b":-9223372036854775808,"c":0.1,"d":1.50,"e":1e5})";
    writeSettings(exact);
    EXPECT_EQ(link().status(), (ClaudeLink::Status{State::available, ClaudeLink::Reason::none}));
    ASSERT_TRUE(link().connect());
    nlohmann::json expected = *parseJsonDocument(exact);
    expected["statusLine"] = ownStatusLine();
    EXPECT_EQ(settingsJson(), expected);
    EXPECT_TRUE(writesBackExactly(readFile(settings())));
}

// The writer saves right after the first read, so connect must read again (reads == 2). The result
// must be the writer's keys plus the status line, never the older keys.
TEST_F(ClaudeLinkTest, ConnectKeepsEveryKeyAnotherWriterSavesMeanwhile) {
    std::filesystem::create_directories(claudeFolder());
    for (const Save how : kEverySave) {
        SCOPED_TRACE(nameOf(how));
        int lost = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            // The backup is made only once, so each trial removes it to see which bytes the new
            // first attempt backs up.
            std::filesystem::remove(backup());
            const std::string original = userSettings(trial).dump();
            writeSettings(original);
            const nlohmann::json theirs = theirSave(userSettings(trial), trial);
            int reads = 0;
            const bool connected = linkSavingOnce(how, theirs, &reads).connect();
            nlohmann::json expected = theirs;
            expected["statusLine"] = ownStatusLine();
            const nlohmann::json result = settingsJson();
            lost += result == expected ? 0 : 1;
            EXPECT_TRUE(connected);
            EXPECT_EQ(reads, 2);
            // The backup holds the bytes the first attempt judged.
            EXPECT_EQ(readFile(backup()), original);
        }
        EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
    }
}

// Each trial starts with no settings file. The first read finds nothing, then the writer creates
// the file, and the retry must edit that file rather than have created an empty one.
TEST_F(ClaudeLinkTest, ConnectInTheGapOfADeleteAndCreateNeverCreatesAnEmptyFile) {
    // The link reads while the file is gone; the writer's new file appears before the link
    // creates one of its own.
    std::filesystem::create_directories(claudeFolder());
    int lost = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        std::filesystem::remove(settings());
        const nlohmann::json theirs = userSettings(trial);
        ASSERT_TRUE(linkSavingOnce(Save::inPlace, theirs).connect());
        nlohmann::json expected = theirs;
        expected["statusLine"] = ownStatusLine();
        lost += settingsJson() == expected ? 0 : 1;
    }
    EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
    // Taken by the attempt that found the writer's first file.
    EXPECT_EQ(readFile(backup()), userSettings(0).dump());
}

// Mirrors the connect race for disconnect: the result must be the writer's save minus statusLine,
// and the limits file must go.
TEST_F(ClaudeLinkTest, DisconnectKeepsEveryKeyAnotherWriterSavesMeanwhile) {
    std::filesystem::create_directories(claudeFolder());
    for (const Save how : kEverySave) {
        SCOPED_TRACE(nameOf(how));
        int lost = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            nlohmann::json original = userSettings(trial);
            original["statusLine"] = ownStatusLine();
            writeSettings(original.dump());
            writeFile(link().file(), "{}");
            const nlohmann::json theirs = theirSave(original, trial);
            ASSERT_TRUE(linkSavingOnce(how, theirs).disconnect());
            nlohmann::json expected = theirs;
            expected.erase("statusLine");
            lost += settingsJson() == expected ? 0 : 1;
            EXPECT_FALSE(std::filesystem::exists(link().file()));
        }
        EXPECT_EQ(lost, 0) << "of " << kTrials << " trials";
    }
}

// A foreign status line saved after the link's read makes the retry judge otherStatusLine, so
// connect fails and the writer's bytes stay exact.
TEST_F(ClaudeLinkTest, AForeignStatusLineSavedMeanwhileIsNeverOverwritten) {
    for (const Save how : kEverySave) {
        SCOPED_TRACE(nameOf(how));
        writeSettings(R"({"model":"opus"})");
        const nlohmann::json foreign = {{"model", "opus"},
                                        {"statusLine", {{"type", "command"}, {"command", "line.sh"}}}};
        EXPECT_FALSE(linkSavingOnce(how, foreign).connect());
        EXPECT_EQ(readFile(settings()), foreign.dump());
        EXPECT_EQ(link().state(), State::otherStatusLine);
    }
}

// The writer saves after every read, so each attempt sees changed bytes. After kEditAttempts reads
// the edit fails and the last save is left as written.
TEST_F(ClaudeLinkTest, AnEditGivesUpAfterItsAttemptsAgainstAWriterThatNeverStops) {
    writeSettings(R"({"model":"opus"})");
    std::string last;
    int reads = 0;
    EXPECT_FALSE(linkWith([&](int attempt) {
                     reads = attempt + 1;
                     last = userSettings(attempt).dump();
                     save(Save::renameOver, settings(), last);
                 }).connect());
    EXPECT_EQ(reads, ClaudeLink::kEditAttempts);
    EXPECT_EQ(readFile(settings()), last);

    // Disconnect too, and then the exact limits stay.
    writeCommand(link().statusLineCommand());
    writeFile(link().file(), "{}");
    EXPECT_FALSE(linkWith([&](int attempt) {
                     nlohmann::json theirs = userSettings(attempt);
                     theirs["statusLine"] = ownStatusLine();
                     last = theirs.dump();
                     save(Save::inPlace, settings(), last);
                 }).disconnect());
    EXPECT_EQ(readFile(settings()), last);
    EXPECT_TRUE(std::filesystem::exists(link().file()));
}

// Attempt 0 judged the original bytes and backed them up; the writer then truncated the file.
// Attempt 1 reads the empty file, which is unreadable, so connect fails. The writer's final save
// stays, and the backup still holds the original bytes.
TEST_F(ClaudeLinkTest, TheBackupHoldsTheBytesThatWereJudged) {
    // A writer truncates the file, then finishes its save while the link tries again.
    const std::string original = userSettings(1).dump();
    writeSettings(original);
    const std::string theirs = userSettings(2).dump();
    EXPECT_FALSE(linkWith([&](int attempt) {
                     if (attempt == 0) {
                         save(Save::inPlace, settings(), "");
                     } else if (attempt == 1) {
                         save(Save::inPlace, settings(), theirs);
                     }
                 }).connect());
    EXPECT_EQ(readFile(backup()), original);
    EXPECT_EQ(readFile(settings()), theirs);
    // Once made, never made again.
    ASSERT_TRUE(link().connect());
    EXPECT_EQ(readFile(backup()), original);
}
