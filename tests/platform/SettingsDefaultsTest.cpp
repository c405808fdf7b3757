#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include "platform/SettingsDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

TEST(SettingsDefaults, ValuesSurviveARestartWithTheirKinds) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo" / "Orlavo.conf";
    {
        SettingsDefaults defaults(qpath(file));
        defaults.setBoolean("hover", false);
        defaults.setNumber("minutes", 12.5);
        defaults.setText("display", "DP-1, left");
        defaults.setText("appearance", "true");
        defaults.setData("shelf", std::string("[{\"a\":1}]\0\xff", 11));
        // Written at once, not when the object goes away.
        EXPECT_TRUE(std::filesystem::exists(file));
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
    const auto file = folder / "Orlavo.conf";
    writeFile(file, "[General]\nhover=false\nisland=yes\nminutes=45\nbudget=abc\nspaced= 7 \n"
                    "display=HDMI-1\nshelf=[]\nlist=a, b\n");
    SettingsDefaults defaults(qpath(file));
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
    const auto file = folder / "Orlavo.conf";
    const std::string original = "; the user's note\n[General]\nhover=false\nminutes=abc\n";
    writeFile(file, original);
    {
        SettingsDefaults defaults(qpath(file));
        (void)defaults.boolean("hover");
        (void)defaults.number("minutes");
        (void)defaults.contains("missing");
    }
    EXPECT_EQ(readFile(file), original);
}

TEST(SettingsDefaults, AFileThatCannotBeReadIsNeverReplaced) {
    TemporaryFolder folder;
    const auto file = folder / "Orlavo.conf";
    writeFile(file, "[General]\nhover=false\n");
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(file.c_str(), 0222);
    const bool untouched = runUnprivileged([&] {
        SettingsDefaults defaults(qpath(file));
        defaults.setBoolean("island", false);
        return !defaults.boolean("hover").has_value();
    });
    EXPECT_TRUE(untouched);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(readFile(file), "[General]\nhover=false\n");
}
