// The named parameters of a recipe query: each occurrence its own numbered placeholder and value,
// found everywhere in the text (literals and comments too), names with Unicode word characters,
// the reserved names, the failures collected in text order, and the bound value of each JSON kind.

#include <gtest/gtest.h>

#include "sql_engine/named_parameters.hpp"

namespace ostrel {
namespace {

using nlohmann::ordered_json;

// Builds the context a query is bound against from variables and content alone. The document stays
// unset, so a test that needs document_id from it must assign it afterwards.
ExecutionContext context_with(std::map<std::string, ordered_json> variables, std::string content = "")
{
    ExecutionContext context;
    context.content = std::move(content);
    context.variables = std::move(variables);
    return context;
}

TEST(NamedParametersTest, EveryOccurrenceBindsItsOwnValue)
{
    // Placeholders are numbered by position in the text, not by name: the three uses of :a become
    // ?1, ?2 and ?3 and bind 7 three times. The quoted use and the two in comments take numbers as
    // well, so value i always belongs to placeholder i + 1.
    auto bound = bind_named_parameters("select :a, :a, ':a' -- :zażółć\n/* :content */",
                                       context_with({{"a", 7}, {"zażółć", "ż"}}, "the text"));
    ASSERT_TRUE(bound) << bound.error().message();
    EXPECT_EQ(bound->sql, "select ?1, ?2, '?3' -- ?4\n/* ?5 */");
    EXPECT_EQ(bound->values, (std::vector<BoundValue>{std::int64_t(7), std::int64_t(7), std::int64_t(7),
                                                      std::string("ż"), std::string("the text")}));

    auto none = bind_named_parameters("select 1 as one", ExecutionContext{});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->sql, "select 1 as one");
    EXPECT_TRUE(none->values.empty());
}

TEST(NamedParametersTest, ReservedNamesAndVariablesBeforeThem)
{
    // No document is set here, so "mine" can only come from the variable, while :content and
    // :selection_text both read the context's content.
    ExecutionContext context = context_with({{"document_id", "mine"}}, "selected words");
    auto bound = bind_named_parameters("select :content, :selection_text, :document_id", context);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->values,
              (std::vector<BoundValue>{std::string("selected words"), std::string("selected words"), std::string("mine")}));

    // A variable holding JSON null still counts as given: :content binds null and is not reported
    // as missing. With no variable of that name left, :document_id now comes from the document.
    context = context_with({{"content", nullptr}});
    context.document = DocumentContext{.id = "doc-1"};
    bound = bind_named_parameters("select :content, :document_id", context);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->values, (std::vector<BoundValue>{nullptr, std::string("doc-1")}));
}

TEST(NamedParametersTest, FailuresAreCollectedInTextOrder)
{
    // Binding goes on after a failure, so a repeated name is reported again, as nope is. Names are
    // case-sensitive: content is reserved and missing, Content is merely unknown. In '12:30' the
    // colon followed by digits reads as a parameter named 30, even inside a literal.
    auto bound = bind_named_parameters(
        "select :nope, :content, :document_id, :chunk_id, :block_id, :embedding, :Content, :nope from chunks "
        "where x = '12:30'",
        ExecutionContext{});
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.error().kind, SqlEngineErrorKind::ParameterErrors);
    EXPECT_EQ(bound.error().parameter_errors,
              (std::vector<std::string>{
                  "nope: Unknown parameter: nope",
                  "content: Missing required parameter: content",
                  "document_id: Missing required parameter: document_id",
                  "chunk_id: Missing required parameter: chunk_id is no longer supported in text-first mode. Use "
                  "document_id instead.",
                  "block_id: Missing required parameter: block_id is no longer supported in text-first mode. Use "
                  "document_id instead.",
                  "embedding: Missing required parameter: embedding",
                  "Content: Unknown parameter: Content",
                  "nope: Unknown parameter: nope",
                  "30: Unknown parameter: 30",
              }));
}

TEST(NamedParametersTest, BoundValueOfEachJsonKind)
{
    // The two unsigned cases stand on either side of the signed 64-bit limit: 9223372036854775807
    // still fits and stays an integer, 18446744073709551615 does not and becomes a double.
    // ordered_json keeps keys as written, so the expected texts show that binding sorts them at
    // every depth, "a" before "b" inside the array too, while array elements keep their order.
    const std::pair<ordered_json, BoundValue> cases[] = {
        {nullptr, nullptr},
        {true, std::int64_t(1)},
        {false, std::int64_t(0)},
        {-5, std::int64_t(-5)},
        {ordered_json(std::uint64_t(9223372036854775807ull)), std::int64_t(9223372036854775807ll)},
        {ordered_json(std::uint64_t(18446744073709551615ull)), 18446744073709551615.0},
        {2.5, 2.5},
        {"text", std::string("text")},
        {ordered_json::parse(R"([1, "a", {"b": 1, "a": [true]}])"), std::string(R"([1,"a",{"a":[true],"b":1}])")},
        {ordered_json::parse(R"({"z": null, "a": "x y"})"), std::string(R"({"a":"x y","z":null})")},
    };
    // All cases share one expectation, so the dumped value in the message tells which of them
    // failed.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(bound_value_of(value), expected) << value.dump();
}

} // namespace
} // namespace ostrel
