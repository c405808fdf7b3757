/*
 * Checks the pieces of the shelf's stored form: Base64 text for bookmark bytes, UUID text for ids,
 * and Shelf's JSON array of items with id, name and bookmark. Decoding is strict at every level.
 * Shelf::fromJson fails as a whole if any single element is bad.
 */
#include <gtest/gtest.h>

#include "core/Base64.h"
#include "core/ShelfItem.h"
#include "core/Uuid.h"

using namespace orlavo;

TEST(Base64, RoundTripsEveryTailLength) {
    // Five bytes with an embedded zero and high bits, built with an explicit length so the zero
    // does not end the string.
    const std::string binary("\x00\xff\x10\x80\x7f", 5);
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Lengths 0 to 4 cover every tail: one leftover byte takes two pads, two bytes take one, and
    // three take none.
    const Case cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {binary, "AP8QgH8="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64::encode(c.bytes), c.text);
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RejectsMalformedText) {
    // Rejected inputs include wrong or missing padding, too many pads, whitespace, the URL
    // alphabet's '-', and pads before or between groups. "Zh==" is also rejected, because its last
    // digit leaves nonzero bits after the one byte it encodes.
    for (const char* text : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm 9", "Zm9-", "Zh==", "=Zm9", "Zg==Zg=="}) {
        EXPECT_FALSE(Base64::decode(text)) << text;
    }
}

TEST(Uuid, UpperCaseHyphenatedTextAndEitherCaseOnReading) {
    // Lower-case input is accepted and text() writes upper case. Bytes follow the text's order, so
    // the first hex pair is bytes[0] and the last is bytes[15].
    const auto uuid = Uuid::fromText("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::fromText(uuid->text()), uuid);
    EXPECT_EQ(uuid->bytes[0], 0xE6);
    EXPECT_EQ(uuid->bytes[15], 0x5F);
    // Rejected inputs: empty text, no hyphens, one digit short or long, an underscore for a
    // hyphen, a non-hex letter, and a hyphen one place off.
    for (const char* text :
         {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
          "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F"}) {
        EXPECT_FALSE(Uuid::fromText(text)) << text;
    }
}

namespace {

// Dereferences fromText without a check, so every id passed in must be valid UUID text.
ShelfItem item(const char* id, const char* name, std::string bookmark) {
    return {*Uuid::fromText(id), name, std::move(bookmark)};
}

} // namespace

TEST(Shelf, JsonFormRoundTripsInOrder) {
    const std::vector<ShelfItem> items = {
        item("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "report.pdf", std::string("OBM1\x00\x01", 6)),
        item("00000000-0000-0000-0000-000000000001", "Ünïcode name.txt", "x"),
    };
    const auto json = Shelf::json(items);
    ASSERT_TRUE(json);
    // Members are written in alphabetical order, the bookmark becomes Base64 text, and the second
    // name holds non-ASCII UTF-8.
    EXPECT_TRUE(json->starts_with(
        R"([{"bookmark":"T0JNMQAB","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"report.pdf"},)"))
        << *json;
    // The output is compact and fits on one line.
    EXPECT_EQ(json->find('\n'), std::string::npos);
    // Reading back gives the same items in the same order, and an empty shelf writes and reads as
    // [].
    EXPECT_EQ(Shelf::fromJson(*json), items);
    EXPECT_EQ(Shelf::json({}), "[]");
    EXPECT_EQ(Shelf::fromJson("[]"), std::vector<ShelfItem>{});
}

TEST(Shelf, AnyBadElementMakesTheWholeShelfUnreadable) {
    const std::string good = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"a","bookmark":"eA=="})";
    ASSERT_TRUE(Shelf::fromJson("[" + good + "]"));
    // Each bad element lacks a required member, has one of the wrong type or with unreadable text,
    // or is not an object. Each follows a good element, which shows that one good element cannot
    // save the array.
    const char* bad[] = {
        R"({"name":"a","bookmark":"eA=="})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","bookmark":"eA=="})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"a"})",
        R"({"id":"not-a-uuid","name":"a","bookmark":"eA=="})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":7,"bookmark":"eA=="})",
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"a","bookmark":"not base64"})",
        R"("just text")",
        R"(null)",
    };
    for (const char* element : bad) {
        EXPECT_FALSE(Shelf::fromJson("[" + good + "," + element + "]")) << element;
    }
    // Anything but a well-formed JSON array fails, including a JSON string that holds [].
    for (const char* document : {"", "{}", "[", "null", "\"[]\""}) {
        EXPECT_FALSE(Shelf::fromJson(document)) << document;
    }
}

TEST(Shelf, ANameThatIsNotUtf8CannotBeEncoded) {
    // Writing gives nothing rather than emitting a name with the stray 0xFF byte.
    EXPECT_FALSE(Shelf::json({item("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "bad \xff name", "x")}));
}
