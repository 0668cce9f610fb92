// The reader of the picture references kept in a message's `attachments` (and sent with a new
// message): one table of accepted and refused values.

#include <gtest/gtest.h>

#include "chat_history/chat_message_record.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel::chat_history {
namespace {

// Parses each JSON text, hands the value to the attachment reader and compares any refusal word
// for word. A reference may be an object with named fields or an array with the same fields by
// position. After the table, one array is checked field by field and one list shows how a bad
// element affects the whole.
TEST(AttachmentMetaTest, ReadsObjectsAndArraysAndRefusesBadShapes)
{
    const std::string id(64, 'a');
    struct Case {
        std::string json;
        std::string expected; // the refusal, or empty when the value reads
    };
    // Only id and mime are required: the rest may be null or left out, and a two-element array is
    // enough. Width and height are limited to 32 unsigned bits, so 4294967295 reads while
    // 4294967296 and -1 are refused.
    const Case cases[] = {
        {R"({"id":"x","mime":"image/png","width":640,"height":480,"byteSize":3,"name":"a.png"})", ""},
        {R"({"id":"x","mime":"image/png","width":null,"height":null,"name":null})", ""},
        {R"(["x","image/png",0,4294967295,"a.png"])", ""},
        {R"(["x","image/png"])", ""},
        {R"({"mime":"image/png"})", "missing field `id`"},
        {R"({"id":"x"})", "missing field `mime`"},
        {R"(["x"])", "invalid length 1, expected struct AttachmentMetaIn with 5 elements"},
        {R"({"id":"x","mime":"image/png","width":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"id":"x","mime":"image/png","height":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":"x","mime":"image/png","width":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"id":"x","mime":"image/png","name":5})", "invalid type: integer `5`, expected a string"},
        {R"("x")", "invalid type: string \"x\", expected struct AttachmentMetaIn"},
    };
    for (const auto& test_case : cases) {
        auto value = json::parse_strict_ordered(test_case.json);
        ASSERT_TRUE(value) << test_case.json;
        // The second argument is the type name that the wrong-length and wrong-type refusals
        // quote.
        auto read = read_stored_attachment_meta(*value, "struct AttachmentMetaIn");
        // In the other branch, "(read)" stands in for a message when a value is accepted
        // unexpectedly, so error() is not called on a successful result.
        if (test_case.expected.empty())
            EXPECT_TRUE(read) << test_case.json << ": " << read.error().message();
        else
            EXPECT_EQ(read ? std::string("(read)") : read.error().message(), test_case.expected) << test_case.json;
    }

    auto read = read_stored_attachment_meta(*json::parse_strict(R"(["x","image/png",1,2,"n"])"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (StoredAttachmentMeta{"x", "image/png", 1u, 2u, "n"}));
    // The first element is complete and the second lacks its mime, so one bad element refuses the
    // entire list.
    auto list = read_stored_attachments(*json::parse_strict(R"([{"id":"x","mime":"m"},{"id":"y"}])"));
    EXPECT_EQ(list.error().message(), "missing field `mime`");
}

} // namespace
} // namespace ostrel::chat_history
