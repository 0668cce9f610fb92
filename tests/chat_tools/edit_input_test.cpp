/*
 * Checks how the JSON input of a document edit is read into a list of typed operations, or refused
 * with one message. The refusal rows compare the exact message, and a second test compares a mixed
 * input with operations built by hand, in the order given. Both parse the text first, so each
 * input has to be well-formed JSON and only its shape is in question.
 */
#include <gtest/gtest.h>

#include "chat_tools/edit_input.hpp"

namespace ostrel::chat_tools {
namespace {

using nlohmann::ordered_json;

TEST(EditDocumentInput, Refusals)
{
    // Action names are compared with case, so `Replace` is an unknown variant. In
    // `{"action":"replace","replace":5}` the field `find` is missing too, yet the 5 is what gets
    // reported.
    const std::pair<const char*, const char*> rows[] = {
        {R"({})", "missing field `operations`"},
        {R"([])", "invalid type: sequence, expected struct EditDocumentInput"},
        {R"("x")", "invalid type: string \"x\", expected struct EditDocumentInput"},
        {R"({"operations":{}})", "invalid type: map, expected a sequence"},
        {R"({"operations":null})", "invalid type: null, expected a sequence"},
        {R"({"operations":[5]})", "invalid type: integer `5`, expected internally tagged enum EditOperation"},
        {R"({"operations":[{"find":"a","replace":"b"}]})", "missing field `action`"},
        {R"({"operations":[{"action":"Replace","find":"a","replace":"b"}]})",
         "unknown variant `Replace`, expected one of `replace`, `insert`, `delete`"},
        {R"({"operations":[{"action":3}]})", "invalid type: integer `3`, expected variant identifier"},
        {R"({"operations":[{"action":"replace","find":"a"}]})", "missing field `replace`"},
        {R"({"operations":[{"action":"insert","content":"a"}]})", "missing field `position`"},
        {R"({"operations":[{"action":"insert","position":"end"}]})", "missing field `content`"},
        {R"({"operations":[{"action":"delete"}]})", "missing field `find`"},
        {R"({"operations":[{"action":"replace","find":5,"replace":"b"}]})", "invalid type: integer `5`, expected a string"},
        {R"({"operations":[{"action":"replace","find":"a","replace":"b","match_all":"true"}]})",
         "invalid type: string \"true\", expected a boolean"},
        {R"({"operations":[{"action":"delete","find":"a","match_all":null}]})", "invalid type: null, expected a boolean"},
        // A bad value is reported before a missing field.
        {R"({"operations":[{"action":"replace","replace":5}]})", "invalid type: integer `5`, expected a string"},
        // One bad operation fails the whole input.
        {R"({"operations":[{"action":"delete","find":"a"},{"action":"delete","find":[]}]})",
         "invalid type: sequence, expected a string"},
    };
    for (const auto& [input, message] : rows) {
        auto read = read_edit_document_input(ordered_json::parse(input));
        // Stops here if the input was accepted, because the next line asks for an error that would
        // not exist.
        ASSERT_FALSE(read) << input;
        EXPECT_EQ(read.error().message(), message) << input;
    }
}

// An absent `match_all` becomes true for a replace but false for a delete, and an absent
// `case_sensitive` becomes false.
TEST(EditDocumentInput, DefaultsAndSkippedKeys)
{
    // Keys that belong to another action are skipped like unknown ones: `case_sensitive` on the
    // delete and `find` on the insert leave no trace. The action need not come first in its
    // object.
    auto read = read_edit_document_input(ordered_json::parse(R"({"note":1,"operations":[
        {"find":"a","replace":"b","action":"replace"},
        {"action":"delete","find":"c","case_sensitive":true,"note":"x"},
        {"action":"insert","position":"end","content":"d","find":"ignored"},
        {"action":"replace","find":"e","replace":"f","match_all":false,"case_sensitive":true}]})"));
    // The streamed message is evaluated only on failure, when there is an error to ask for.
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->operations, (std::vector<EditOperation>{
                                    ReplaceOperation{"a", "b", true, false},
                                    DeleteOperation{"c", false},
                                    InsertOperation{"end", "d"},
                                    ReplaceOperation{"e", "f", false, true},
                                }));
    // An empty list is a valid input for the reader, unlike a missing or null one.
    auto empty = read_edit_document_input(ordered_json::parse(R"({"operations":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->operations.empty());
}

} // namespace
} // namespace ostrel::chat_tools
