#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>

#include "platform/SettingsDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

using namespace orlavo;
using namespace orlavo::test;
using namespace std::string_literals;

namespace {

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

using Reading = std::map<std::string, std::string>;

// What QSettings reads from the file: every key it lists, with its value as text, and whether it
// found a format error. Each file needs its own name: QSettings caches files by name and may miss
// a rewrite within the same clock tick.
std::optional<Reading> readWithQt(const std::filesystem::path& file) {
    QSettings settings(qpath(file), QSettings::IniFormat);
    Reading reading;
    for (const QString& key : settings.allKeys()) {
        // A key Qt lists but can't look up again is lost to it.
        const QVariant value = key.isEmpty() ? QVariant() : settings.value(key);
        reading[key.toStdString()] = value.isValid() ? value.toString().toStdString() : "<unreadable>";
    }
    if (settings.status() != QSettings::NoError) {
        return std::nullopt;
    }
    return reading;
}

bool passes(const std::string& bytes) {
    return !SettingsDefaults::iniFault(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

struct stat statOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

} // namespace

TEST(SettingsDefaults, ValuesSurviveARestartWithTheirKinds) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo" / "Orlavo.ini";
    {
        SettingsDefaults defaults(qpath(file));
        defaults.setBoolean("hover", false);
        defaults.setNumber("minutes", 12.5);
        defaults.setText("display", "DP-1, left");
        defaults.setText("appearance", "true");
        defaults.setData("shelf", std::string("[{\"a\":1}]\0\xff", 11));
        // Read back before they are written.
        EXPECT_EQ(defaults.boolean("hover"), false);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(defaults.flush());
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(defaults.problem(), std::nullopt);
    }
    SettingsDefaults reopened(qpath(file));
    EXPECT_EQ(reopened.boolean("hover"), false);
    EXPECT_EQ(reopened.number("minutes"), 12.5);
    EXPECT_EQ(reopened.text("display"), "DP-1, left");
    EXPECT_EQ(reopened.text("appearance"), "true");
    EXPECT_EQ(reopened.data("shelf"), std::string("[{\"a\":1}]\0\xff", 11));
    EXPECT_FALSE(reopened.text("shelf"));
    EXPECT_FALSE(reopened.contains("island"));
}

TEST(SettingsDefaults, HandEditedValuesReadByTheirText) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo.ini";
    writeFile(file, "[General]\nhover=false\nisland=yes\nminutes=45\nbudget=abc\nspaced= 7 \n"
                    "display=HDMI-1\nshelf=[]\nlist=a, b\n");
    SettingsDefaults defaults(qpath(file));
    EXPECT_EQ(defaults.problem(), std::nullopt);
    EXPECT_EQ(defaults.boolean("hover"), false);
    EXPECT_TRUE(defaults.contains("island"));
    EXPECT_EQ(defaults.boolean("island"), std::nullopt);
    EXPECT_EQ(defaults.number("minutes"), 45);
    EXPECT_EQ(defaults.number("budget"), std::nullopt);
    EXPECT_EQ(defaults.number("spaced"), 7);
    EXPECT_EQ(defaults.text("display"), "HDMI-1");
    // A text is not data, and an unquoted list is no single text.
    EXPECT_EQ(defaults.data("shelf"), std::nullopt);
    EXPECT_EQ(defaults.text("list"), std::nullopt);
}

TEST(SettingsDefaults, ReadingNeverRewritesTheFile) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo.ini";
    const std::string original = "; the user's note\n[General]\nhover=false\nminutes=abc\n";
    writeFile(file, original);
    {
        SettingsDefaults defaults(qpath(file));
        (void)defaults.boolean("hover");
        (void)defaults.number("minutes");
        (void)defaults.contains("missing");
        EXPECT_TRUE(defaults.flush());
    }
    EXPECT_EQ(readFile(file), original);
}

TEST(SettingsDefaults, WhatMakesBytesAFileReadWhole) {
    struct Case {
        std::string bytes;
        bool whole;
        const char* why;
    };
    const Case cases[] = {
        {"", true, "empty"},
        {"[General]\nhover=false\n", true, "plain"},
        {"hover=false", true, "no section, no final line end"},
        {"; note\n\n  [General]  \n\tkey = value with spaces\n", true, "comment, blank, indents"},
        {"[General]\r\nhover=false\r\n", true, "CRLF"},
        {"[General]\rhover=false\r", true, "CR"},
        {"[General]\na=1\\\n2\nb=3\\\\\n", true, "a continued line; an escaped backslash ends one"},
        {"[General]\nname=caf\xc3\xa9 \xe2\x9c\x93\n", true, "UTF-8 text"},
        {"#k=v\n", true, "Qt reads this as a key"},
        {"[General]\nthis is not ini\n", false, "a line without ="},
        {"# note\n", false, "Qt has no # comments"},
        {"[General]\n=value\n", false, "an empty key"},
        {"[General] junk\n", false, "text after a section"},
        {"[General\nhover=false\n", false, "an open section"},
        {"[]\nhover=false\n", false, "an empty section name"},
        {"[General]\ndisplay=\xff\xfe\n", false, "not UTF-8"},
        {"[General]\nx=\xc0\xaf\n", false, "an overlong sequence"},
        {"[General]\nhover=fa\0lse\n"s, false, "a NUL byte"},
        {"[General]\nhover=fa\x01lse\n", false, "a control character"},
        {"\xef\xbb\xbf[General]\nhover=false\n", false, "a byte-order mark (Qt reads it into the line)"},
        {"\x7f"
         "ELF\x02\x01\x01",
         false, "a binary"},
    };
    for (const Case& c : cases) {
        const auto fault =
            SettingsDefaults::iniFault(QByteArrayView(c.bytes.data(), qsizetype(c.bytes.size())));
        EXPECT_EQ(!fault.has_value(), c.whole) << c.why << (fault ? ": " + *fault : std::string());
    }
    EXPECT_EQ(SettingsDefaults::iniFault("[General]\nok=1\n\nbad\n"),
              "line 4 is not a [section], a key=value pair or a ; comment");
    EXPECT_EQ(SettingsDefaults::iniFault("a=1\r\nb=\x02\r\n"), "line 2 holds a control character");
}

// The check passes a line exactly when Qt reads it as written; otherwise Qt's next write drops or
// renames what the line holds. Each line sits between two keys, which Qt must read too.
TEST(SettingsDefaults, TheCheckAgreesWithWhatQtReadsOnEveryLine) {
    struct Case {
        std::string line;
        // What the line means as written, besides "before" and "after".
        Reading written;
        bool qtReadsIt;
        // Where "after" lands when the line opens a section.
        std::string after = "after";
    };
    const Case cases[] = {
        {"", {}, true},
        {"; a note", {}, true},
        // A comment takes no next line along, whatever it ends with.
        {"  ; a note ending in a backslash \\", {}, true},
        {"key = a value", {{"key", "a value"}}, true},
        {"display=HDMI-1 ; the left screen", {{"display", "HDMI-1"}}, true},
        {"name=\"a;b\"", {{"name", "a;b"}}, true},
        {"\"q\"=1", {{"\"q\"", "1"}}, true},
        {"#k=v", {{"#k", "v"}}, true},
        {"100%=full", {{"100%", "full"}}, true},
        {"a\\b=1", {{"a/b", "1"}}, true},
        {"a=1\\\n2", {{"a", "12"}}, true},
        {"[Other]", {}, true, "Other/after"},
        {" [ Other ] ", {}, true, "Other/after"},
        {"[general]", {}, true},
        {"a;b=c", {{"a;b", "c"}}, false},
        {"\"q=1", {{"\"q", "1"}}, false},
        {"\\=1", {{"/", "1"}}, false},
        {"x\\=1", {{"x/", "1"}}, false},
        {"\\\\=1", {{"//", "1"}}, false},
        {"/x=1", {{"/x", "1"}}, false},
        {"=1", {{"", "1"}}, false},
        {"[Gen;eral]", {}, false, "Gen;eral/after"},
        {"; a note ending in a backslash \\\na;b=c", {{"a;b", "c"}}, false},
        {"q=1\"", {{"q", "1\""}}, false},
        {"q=\"1\n\"", {{"q", "\"1"}}, false},
        {"[Other]\\", {}, false, "Other/after"},
    };
    TemporaryFolder folder;
    int number = 0;
    for (const Case& c : cases) {
        const std::string bytes = "[General]\nbefore=1\n" + c.line + "\nafter=2\n";
        const auto file = folder / ("line-" + std::to_string(number++) + ".ini");
        writeFile(file, bytes);
        Reading written = c.written;
        written["before"] = "1";
        written[c.after] = "2";
        const bool readAsWritten = readWithQt(file) == written;
        EXPECT_EQ(readAsWritten, c.qtReadsIt) << c.line;
        EXPECT_EQ(passes(bytes), readAsWritten) << c.line;
    }
}

// Every line of up to four of the bytes that make INI's structure (three with / and space among
// them): what the check passes, Qt reads without a format error, with every key readable and the
// keys around it where they were. A blank line follows, for a trailing backslash to take along.
TEST(SettingsDefaults, EveryShortLineTheCheckPassesQtReadsWhole) {
    std::set<std::string> lines;
    const auto addAll = [&lines](const std::string& alphabet, std::size_t longest) {
        std::vector<std::string> layer{""};
        for (std::size_t length = 0; length <= longest; ++length) {
            std::vector<std::string> longer;
            for (const std::string& line : layer) {
                lines.insert(line);
                for (const char c : alphabet) {
                    longer.push_back(line + c);
                }
            }
            layer = std::move(longer);
        }
    };
    addAll("a=;\"\\[]\n", 4);
    addAll("a=;\"\\[]\n/ ", 3);
    TemporaryFolder folder;
    int number = 0;
    for (const std::string& line : lines) {
        const std::string bytes = "[General]\nbefore=1\n" + line + "\n\nafter=2\n[Tail]\nend=3\n";
        if (!passes(bytes)) {
            continue;
        }
        const auto file = folder / ("line-" + std::to_string(number++) + ".ini");
        writeFile(file, bytes);
        const std::optional<Reading> reading = readWithQt(file);
        std::filesystem::remove(file);
        ASSERT_TRUE(reading) << "a format error in \"" << line << '"';
        int before = 0;
        int after = 0;
        int end = 0;
        for (const auto& [key, value] : *reading) {
            EXPECT_NE(value, "<unreadable>") << key << " in \"" << line << '"';
            before += key == "before" && value == "1" ? 1 : 0;
            after += (key == "after" || key.ends_with("/after")) && value == "2" ? 1 : 0;
            end += key == "Tail/end" && value == "3" ? 1 : 0;
        }
        EXPECT_EQ(before + after + end, 3) << '"' << line << '"';
    }
}

// Qt 6.4 reports a format error for some of these only once the section is parsed and for others
// never, and rewrites the file at the next sync either way, dropping what it skipped.
TEST(SettingsDefaults, AFileNotReadWholeIsNeverRewrittenAndChangesStayInMemory) {
    const std::string files[] = {
        "[General]\nhover=false\nthis is not ini\nisland=true\n",
        "[General]\nhover=false\n[Other]\ngarbage here\n",
        "[General]\nhover=false\n\xff\xfe\0\x01junk\n"s,
        "[General]\nhover=false\ndisplay=\xff\xfe\n",
        "[General]\nhover=false\nminutes=4\x01"
        "5\n",
        "[General] junk\nhover=false\n",
        "[General\nhover=false\n",
    };
    for (const std::string& original : files) {
        TemporaryFolder folder;
        const auto file = folder / "Orlavo.ini";
        writeFile(file, original);
        {
            SettingsDefaults defaults(qpath(file));
            ASSERT_TRUE(defaults.problem()) << original;
            EXPECT_EQ(defaults.problem()->kind, UserDefaults::Problem::Kind::unreadable);
            EXPECT_EQ(
                defaults.problem()->text.rfind("can't read the settings file " + file.string() + ": ", 0), 0u)
                << defaults.problem()->text;
            defaults.setBoolean("island", false);
            defaults.setNumber("minutes", 30);
            EXPECT_FALSE(defaults.flush());
            EXPECT_EQ(defaults.boolean("island"), false);
            EXPECT_EQ(defaults.number("minutes"), 30);
        }
        EXPECT_EQ(readFile(file), original);
    }
    // What Qt could read is still used for the session.
    TemporaryFolder folder;
    writeFile(folder / "Orlavo.ini", files[0]);
    EXPECT_EQ(SettingsDefaults(qpath(folder / "Orlavo.ini")).boolean("hover"), false);
}

TEST(SettingsDefaults, AFileEditedIntoSomethingElseAfterLoadingIsNotOverwritten) {
    // Each line Qt reads as something else, and would drop or rename at its next write.
    const std::string edits[] = {
        "notes from the user\n",     "a;b=c\n", "\"q=1\nnext=2\n", "\\=1\nnext=2\n", "[Gen;eral]\nnext=2\n",
        "; a note \\\nmore notes\n",
    };
    for (const std::string& edit : edits) {
        TemporaryFolder folder;
        const auto file = folder / "Orlavo.ini";
        writeFile(file, "[General]\nhover=false\n");
        SettingsDefaults defaults(qpath(file));
        ASSERT_EQ(defaults.problem(), std::nullopt);
        writeFile(file, "[General]\nhover=false\n" + edit);
        defaults.setBoolean("island", false);
        EXPECT_FALSE(defaults.flush()) << edit;
        ASSERT_TRUE(defaults.problem()) << edit;
        EXPECT_EQ(defaults.problem()->kind, UserDefaults::Problem::Kind::unreadable);
        EXPECT_EQ(readFile(file), "[General]\nhover=false\n" + edit);
        EXPECT_EQ(defaults.boolean("island"), false);
    }
}

TEST(SettingsDefaults, AFlushWritesOnlyWhenSomethingChangedAndReplacesTheFileKeepingItsMode) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo.ini";
    writeFile(file, "[General]\nhover=false\n");
    ::chmod(file.c_str(), 0640);
    SettingsDefaults defaults(qpath(file));
    const struct stat before = statOf(file);
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(statOf(file).st_ino, before.st_ino);

    defaults.setBoolean("island", false);
    defaults.setBoolean("island", true);
    defaults.setNumber("minutes", 40);
    EXPECT_TRUE(defaults.flush());
    const struct stat after = statOf(file);
    // A new file renamed over the old one: a reader sees the old file or the new, never half.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(file), "[General]\nhover=false\nisland=true\nminutes=40\n");
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(statOf(file).st_ino, after.st_ino);
}

TEST(SettingsDefaults, WhatIsUnsavedIsWrittenWhenTheStoreGoesAway) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo.ini";
    SettingsDefaults(qpath(file)).setBoolean("onboarded", true);
    EXPECT_EQ(SettingsDefaults(qpath(file)).boolean("onboarded"), true);
}

TEST(SettingsDefaults, AFileThatCannotBeReadIsNeverReplaced) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo.ini";
    writeFile(file, "[General]\nhover=false\n");
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(file.c_str(), 0222);
    const bool untouched = runUnprivileged([&] {
        SettingsDefaults defaults(qpath(file));
        defaults.setBoolean("island", false);
        return !defaults.boolean("hover").has_value() && defaults.problem() && !defaults.flush() &&
               defaults.boolean("island") == false;
    });
    EXPECT_TRUE(untouched);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(readFile(file), "[General]\nhover=false\n");
}

TEST(SettingsDefaults, AFailedWriteIsTriedAgainAtTheNextFlushUntilOneSucceeds) {
    TemporaryFolder folder;
    const auto file = folder / "settings" / "Orlavo.ini";
    writeFile(file, "[General]\nhover=false\n");
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    // The checking user's own file and folder, which it makes read-only and then writable again.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.parent_path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    const bool recovered = runUnprivileged([&] {
        SettingsDefaults defaults(qpath(file));
        if (defaults.problem()) {
            return false;
        }
        // Nobody may write in the file's folder, so no new file can be renamed over it.
        ::chmod(file.parent_path().c_str(), 0555);
        defaults.setBoolean("hover", true);
        const bool failed = !defaults.flush() && defaults.problem() &&
                            defaults.problem()->kind == UserDefaults::Problem::Kind::unwritable &&
                            defaults.problem()->text == "can't write the settings file " + file.string() &&
                            defaults.boolean("hover") == true;
        defaults.setNumber("minutes", 40);
        const bool failedAgain = !defaults.flush() && defaults.problem();
        const bool untouched = readFile(file) == "[General]\nhover=false\n";
        ::chmod(file.parent_path().c_str(), 0755);
        // Both changes reach the file with the first write that works.
        const bool written = defaults.flush() && !defaults.problem();
        return failed && failedAgain && untouched && written;
    });
    ::chmod(file.parent_path().c_str(), 0755);
    EXPECT_TRUE(recovered);
    EXPECT_EQ(readFile(file), "[General]\nhover=true\nminutes=40\n");
}
