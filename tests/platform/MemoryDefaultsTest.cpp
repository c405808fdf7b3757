#include <gtest/gtest.h>

#include "platform/MemoryDefaults.h"

using namespace orlavo;

TEST(MemoryDefaults, ValuesKeepTheirKind) {
    MemoryDefaults defaults;
    EXPECT_FALSE(defaults.contains("hover"));
    EXPECT_FALSE(defaults.boolean("hover"));

    defaults.setBoolean("hover", false);
    defaults.setNumber("minutes", 45);
    defaults.setText("display", "HDMI-1");
    defaults.setData("shelf", std::string("[\0]", 3));
    EXPECT_EQ(defaults.writes, 4);

    EXPECT_EQ(defaults.boolean("hover"), false);
    EXPECT_EQ(defaults.number("minutes"), 45);
    EXPECT_EQ(defaults.text("display"), "HDMI-1");
    EXPECT_EQ(defaults.data("shelf"), std::string("[\0]", 3));

    // Another kind under the key reads as nothing, yet the key is there.
    EXPECT_TRUE(defaults.contains("minutes"));
    EXPECT_FALSE(defaults.boolean("minutes"));
    EXPECT_FALSE(defaults.text("minutes"));
    EXPECT_FALSE(defaults.number("display"));
    EXPECT_FALSE(defaults.data("display"));
    EXPECT_FALSE(defaults.text("shelf"));

    // Writing an equal value still counts as a write and may change the kind.
    defaults.setNumber("minutes", 45);
    defaults.setText("minutes", "soon");
    EXPECT_EQ(defaults.writes, 6);
    EXPECT_EQ(defaults.text("minutes"), "soon");
}

TEST(MemoryDefaults, AFlushCountsAsAFileWriteOnlyWithChangesToWrite) {
    MemoryDefaults defaults;
    EXPECT_TRUE(defaults.flush());
    defaults.setBoolean("hover", false);
    defaults.setBoolean("hover", true);
    EXPECT_TRUE(defaults.unsaved());
    EXPECT_TRUE(defaults.flush());
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(defaults.flushes, 1);
    EXPECT_FALSE(defaults.unsaved());

    // A failed write keeps the change and reports why; the next flush tries again.
    defaults.failWrites = true;
    defaults.setNumber("minutes", 30);
    EXPECT_FALSE(defaults.flush());
    ASSERT_TRUE(defaults.problem());
    EXPECT_EQ(defaults.problem()->kind, UserDefaults::Problem::Kind::unwritable);
    EXPECT_EQ(defaults.flushes, 1);
    EXPECT_EQ(defaults.number("minutes"), 30);
    defaults.failWrites = false;
    EXPECT_TRUE(defaults.flush());
    EXPECT_EQ(defaults.problem(), std::nullopt);
    EXPECT_EQ(defaults.flushes, 2);
    EXPECT_FALSE(defaults.unsaved());

    // A file that could not be read is never written.
    defaults.trouble = "can't read the settings file: it is not UTF-8 text";
    defaults.setNumber("minutes", 40);
    EXPECT_FALSE(defaults.flush());
    EXPECT_EQ(defaults.problem()->kind, UserDefaults::Problem::Kind::unreadable);
    EXPECT_EQ(defaults.flushes, 2);
}
