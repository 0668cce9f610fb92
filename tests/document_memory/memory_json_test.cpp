#include "document_memory/memory_json.hpp"

#include <string>

#include <gtest/gtest.h>

#include "util/utf8.hpp"

namespace ostrel::document_memory {
namespace {

TEST(ParseMemoryJson, ReadsFencedAndBareReplies)
{
    struct Case {
        std::string text;
        std::string expected; // compact JSON
    };
    const Case cases[] = {
        {"```json\n{\"type\": \"report\", \"language\": \"en\"}\n```", R"({"type":"report","language":"en"})"},
        {"```\n[1, 2]\n```\n", "[1,2]"},
        {"```json```json\n{\"a\": 1}``````", R"({"a":1})"},
        {"  {\"tone\": null, \"b\": 2, \"a\": 1}  ", R"({"tone":null,"b":2,"a":1})"},
        {"{\"a\": 1, \"a\": 2}", R"({"a":2})"},
        {"\"just a string\"", R"("just a string")"},
    };
    for (const Case& c : cases) {
        const auto value = parse_memory_json(c.text);
        ASSERT_TRUE(value) << c.text << ": " << value.error().message();
        EXPECT_EQ(value->dump(), c.expected) << c.text;
    }
}

TEST(ParseMemoryJson, ProseFailsWithAShortRawExcerpt)
{
    const auto prose = parse_memory_json("Sure! The document is a contract.");
    ASSERT_FALSE(prose);
    EXPECT_TRUE(prose.error().message().starts_with("Invalid JSON: ")) << prose.error().message();
    EXPECT_TRUE(prose.error().message().ends_with(" \u2014 raw: Sure! The document is a contract."))
        << prose.error().message();

    // 199 ASCII bytes, then two-byte letters: the excerpt stops before the letter that would
    // cross byte 200, and the raw text is the one received (untrimmed).
    std::string letters = "  " + std::string(197, 'x');
    for (int letter_idx = 0; letter_idx < 20; ++letter_idx)
        letters += "\u0105";
    const auto failed = parse_memory_json(letters);
    ASSERT_FALSE(failed);
    const std::string message = failed.error().message();
    const std::string raw = message.substr(message.find(" \u2014 raw: ") + std::string(" \u2014 raw: ").size());
    EXPECT_EQ(raw, "  " + std::string(197, 'x'));
    EXPECT_TRUE(utf8::is_valid(message));
}

} // namespace
} // namespace ostrel::document_memory
