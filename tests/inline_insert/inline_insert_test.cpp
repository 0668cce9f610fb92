// The inline insert through the dispatcher against the loopback fake of the cloud proxy: the
// request it makes, how the answer is cleaned, and the refusals, most of them before anything is
// sent.

#include "inline_insert/inline_insert.hpp"

#include <gtest/gtest.h>

#include "support/model_call_app.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel::inline_insert {
namespace {

using fakes::ScriptedReply;
using nlohmann::json;
using testing::cloud_answer;
using testing::kCloudRoute;

// Counts pieces, not bytes: a piece of two bytes taken 4000 times gives 8000 bytes.
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t time_idx = 0; time_idx < times; ++time_idx)
        out += piece;
    return out;
}

// Builds the command's arguments for the cases; the scripted cloud and the calls that run a
// command come from the base class. A test changes one part of otherwise good arguments, so a
// refusal can be put down to that part.
class InlineInsert : public testing::ModelCallTest {
protected:
    // The token is filled in here, so a case about a missing one has to erase it again.
    static json args(json input, const char* provider = "Cloud")
    {
        json out = {{"provider", provider}, {"input", std::move(input)}};
        out["authToken"] = "token-1";
        return out;
    }
    static json input(const std::string& instruction, const std::string& before = "Before.",
                      const std::string& after = "After.")
    {
        return {{"instruction", instruction}, {"context_before", before}, {"context_after", after}};
    }
};

TEST_F(InlineInsert, AFencedAnswerIsCleanedAndTheRequestIsTheInsertOne)
{
    // The reply carries a fence with a language tag and blank lines inside it. Cleaning must drop
    // these and leave the asterisks, which belong to the passage.
    cloud.script("POST", kCloudRoute, {cloud_answer("```markdown\n\nThe passage, with *markup*.\n\n```\n")});
    EXPECT_EQ(ok("generate_inline_insert", args(input("  a closing sentence \n"))), "The passage, with *markup*.");

    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    const auto& body = bodies[0];
    EXPECT_EQ(body["model_mode"], "quality");
    EXPECT_EQ(body["max_tokens"], 1024);
    EXPECT_FALSE(body.contains("model"));
    EXPECT_TRUE(body["system"].get<std::string>().starts_with("You are a writing assistant"));
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
    // dump() gives the content as JSON text, where a line break is a backslash and an n. That is
    // why the search below is written with "\\n"; it also shows that the blanks around the
    // instruction were trimmed.
    const std::string sent = body["messages"][0]["content"].dump();
    EXPECT_NE(sent.find("What to write at the insertion point:\\na closing sentence\\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Before."), std::string::npos) << sent;
    EXPECT_NE(sent.find("After."), std::string::npos) << sent;
}

TEST_F(InlineInsert, TheContextsAreCutInCharactersNearTheCaret)
{
    const std::string far_before = repeated("x", 1000); // no "xx" anywhere in the prompt
    // Two bytes per character make the unit of the limit visible: a cut at 4000 bytes would keep
    // 2000 of these characters.
    const std::string near_before = repeated("\u0105", 4000); // 8000 bytes, 4000 characters
    const std::string near_after = repeated("b", 4000);
    cloud.script("POST", kCloudRoute, {cloud_answer("Inserted.")});
    // The two contexts are cut at opposite ends. The text before the caret keeps its last 4000
    // characters and loses the x's; the text after it keeps its first 4000 and loses TAIL.
    EXPECT_EQ(ok("generate_inline_insert", args(input("write", far_before + near_before, near_after + "TAIL"))),
              "Inserted.");
    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    const std::string sent = bodies[0]["messages"][0]["content"].get<std::string>();
    // The quotes and line breaks on both sides fix the exact extent, so one character more or
    // fewer would break the match. The content is read as a string here, hence the real line
    // breaks.
    EXPECT_NE(sent.find("\"\"\"\n" + near_before + "\n\"\"\""), std::string::npos);
    EXPECT_EQ(sent.find("xx"), std::string::npos) << "the far text before the caret is left out";
    EXPECT_NE(sent.find("\"\"\"\n" + near_after + "\n\"\"\""), std::string::npos);
    EXPECT_EQ(sent.find("TAIL"), std::string::npos);

    // Texts of at most 4000 characters pass whole and untrimmed.
    const auto variables = inline_insert_variables({" go ", "  " + repeated("a", 3998), repeated("c", 3999) + "\n"});
    // Both contexts are exactly at the limit: 2 + 3998 and 3999 + 1 characters. Their outer blanks
    // would be lost to a trim, which applies to the instruction alone.
    const nlohmann::ordered_json expected = {{"instruction", "go"},
                                             {"context_before", "  " + repeated("a", 3998)},
                                             {"context_after", repeated("c", 3999) + "\n"}};
    // ordered_json keeps its members in a sequence, so this comparison also fails when the same
    // members come in another order.
    EXPECT_TRUE(variables == expected) << "the three variables, whole, in this order";
}

TEST_F(InlineInsert, RefusalsAndWhatTheyCost)
{
    struct Case {
        const char* name;
        json args;
        // The number of replies is also the number of requests expected: 0 for a refusal before
        // sending, 1 for one that depends on the model's answer.
        std::vector<ScriptedReply> replies; // none: nothing may reach the model
        std::string refusal;
    };
    json no_token = args(input("write"));
    no_token.erase("authToken");
    // An answer that stopped at either limit is refused although it holds text, so half a sentence
    // is not inserted. A lone fence or bare line breaks are found empty after cleaning, which
    // costs a request.
    const Case cases[] = {
        {"blank instruction", args(input(" \t\n ")), {}, "Describe what should be written first"},
        {"cloud without a token", no_token, {}, "Cloud mode requires authentication token"},
        {"cut at the output limit", args(input("write")), {cloud_answer("Half a senten", "max_tokens")},
         "The text to insert was cut off at the length limit. Try again."},
        {"cut at the context limit", args(input("write")),
         {cloud_answer("Half", "model_context_window_exceeded")},
         "The text to insert was cut off at the length limit. Try again."},
        {"only an opening fence", args(input("write")), {cloud_answer("```text\n")}, "Model returned nothing to insert"},
        {"line breaks only", args(input("write")), {cloud_answer("\r\n\n")}, "Model returned nothing to insert"},
        {"a missing member", args({{"instruction", "write"}, {"context_before", ""}}), {},
         "invalid args `input` for command `generate_inline_insert`: missing field `context_after`"},
        {"a member of the wrong type", args({{"instruction", 3}, {"context_before", ""}, {"context_after", ""}}), {},
         "invalid args `input` for command `generate_inline_insert`: invalid type: integer `3`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake whose count keeps growing, so each case compares the
        // difference.
        const std::size_t before = cloud.request_count();
        // A reply is scripted even where nothing should be sent. A request that goes out anyway is
        // then answered with "unexpected" and fails the checks on the refusal and the count.
        cloud.script("POST", kCloudRoute, c.replies.empty() ? std::vector<ScriptedReply>{cloud_answer("unexpected")} : c.replies);
        EXPECT_EQ(refused("generate_inline_insert", c.args), c.refusal);
        EXPECT_EQ(cloud.request_count() - before, c.replies.size());
    }
}

TEST(InlineInsertInput, ReadsAnObjectOrAnArrayAndRefusesAMemberGivenTwice)
{
    // Keep leaves both members of a repeated name in the parsed value; otherwise the decoder could
    // not see that one was given twice. The check inside is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    const auto read = [](const char* text) {
        auto value = ostrel::json::parse_strict_ordered(text, ostrel::json::DuplicateKeys::Keep);
        EXPECT_TRUE(value) << text;
        return decode_inline_insert_input(*value);
    };
    // An array is read by position: instruction, before, after. It must have all three, so the
    // two-element array at the end is refused.
    const auto from_array = read(R"(["write", "before", "after"])");
    ASSERT_TRUE(from_array) << from_array.error().message();
    EXPECT_EQ(from_array->context_after, "after");
    // An unknown member is passed over, while a known one given twice is an error.
    const auto with_extra = read(R"({"instruction": "w", "context_before": "", "context_after": "", "other": 1})");
    EXPECT_TRUE(with_extra) << with_extra.error().message();
    const auto twice = read(R"({"instruction": "w", "instruction": "v", "context_before": "", "context_after": ""})");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message(), "duplicate field `instruction`");
    EXPECT_FALSE(read(R"(["write", "before"])"));
}

} // namespace
} // namespace ostrel::inline_insert
