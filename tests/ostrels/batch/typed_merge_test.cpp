// The merges of section answers by rule, and the joining of text answers: one table of section
// answers and the exact JSON each merge gives.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/json_answer.hpp"
#include "ostrels/batch/typed_merge.hpp"

namespace ostrel::batch {
namespace {

// Sections 0, 1, ... with the given answers (none: the call failed), headed "H<index>" except
// where `unheaded` is set.
std::vector<SectionResult> sections_of(const std::vector<std::optional<std::string>>& answers, bool unheaded = false)
{
    // The position in answers supplies the index and the heading, and total is the full count,
    // failed sections included. An answer that is present but cannot be parsed still counts as
    // succeeded here; the merge itself has to report it as failed.
    std::vector<SectionResult> results;
    for (std::uint32_t idx = 0; idx < answers.size(); ++idx) {
        SectionResult result;
        result.outcome = answers[idx] ? SectionOutcome::succeeded(*answers[idx]) : SectionOutcome::failed("boom");
        if (!unheaded)
            result.heading_path = {"Top", "H" + std::to_string(idx)};
        result.index = idx;
        result.total = static_cast<std::uint32_t>(answers.size());
        results.push_back(result);
    }
    return results;
}

// Annotation ids such as a1_2 name section 1 and item 2 of that section's own array: item 0 there
// repeats "a" and is dropped, yet the next item is still a1_1. A given id such as "x" is replaced.
// For JSON items member order is ignored, but 1.0 and 1 stay distinct. List entries become strings
// before repeats are dropped, so 1 and "1" give one entry.
TEST(TypedMerge, SectionAnswersToMergedJson)
{
    // content holds either the merged JSON or the error text, and failed is compared only when a
    // merge succeeds.
    struct Case {
        const char* name;
        OutputType type;
        std::vector<std::optional<std::string>> answers;
        std::string content; // or the error text
        // Zero-based section indexes, covering failed calls and answers that could not be parsed.
        std::vector<std::uint32_t> failed;
        bool unheaded = false;
    };
    const std::string nothing = "Every section failed to produce a usable result \u2014 nothing to merge.";
    // The overall status is the worst one the sections state, whatever its letter case; it is
    // green when none states one, even beside a red assessment. In the second case the quote "T"
    // goes from yellow with n 1 to red with n 4 in its first position, and the later yellow with n
    // 5 is dropped, as is the non-object "odd". The pattern "T" is another target, and an
    // assessment with no target is kept.
    const Case cases[] = {
        {"worst overall status, summaries by label", OutputType::TrafficLight,
         {R"({"overall_status":"green","summary":" fine "})", R"({"overall_status":"Yellow"})",
          R"({"overall_status":"RED","summary":"  "})", R"({"overall_status":" red","summary":"x"})"},
         R"({"assessments":[],"overall_status":"red","summary":"«H0»: fine\n«H3»: x"})", {}},
        {"a worse rating of the same target takes the first one's place", OutputType::TrafficLight,
         {R"({"assessments":[{"target":{"type":"quote","text":"T"},"status":"yellow","n":1},)"
          R"({"target":{"type":"pattern","text":"T"},"status":"green"}]})",
          R"({"assessments":[{"status":"red"},{"target":{"type":"quote","text":"T"},"status":"red","n":4}]})",
          R"({"assessments":[{"target":{"type":"quote","text":"T"},"status":"yellow","n":5},"odd"]})"},
         R"({"assessments":[{"n":4,"status":"red","target":{"text":"T","type":"quote"}},)"
         R"({"status":"green","target":{"text":"T","type":"pattern"}},{"status":"red"}],)"
         R"("overall_status":"green","summary":""})",
         {}},
        {"status ranks ignore assessments; unheaded labels", OutputType::TrafficLight,
         {R"({"overall_status":"green","summary":"a","assessments":[{"status":"red"}]})", "not json"},
         R"({"assessments":[{"status":"red"}],"overall_status":"green","summary":"«Section 1»: a"})", {1}, true},
        {"annotations from three shapes, ids by section and item", OutputType::Annotations,
         {R"([{"target":{"text":"a"},"note":1}])",
          R"({"items":[{"target":{"text":"a"}},{"target":{"pattern":"p"}},{"target":{"text":7},"id":"x"}]})",
          R"({"annotations":[{"target":{"pattern":"p"}},{"target":{"text":7}},3]})",
          R"({"other":[{"target":{"text":"z"}}]})"},
         R"([{"id":"a0_0","note":1,"target":{"text":"a"}},{"id":"a1_1","target":{"pattern":"p"}},)"
         R"({"id":"a1_2","target":{"text":7}},{"id":"a2_1","target":{"text":7}},3])",
         {}},
        {"json items without repeats, members in any order", OutputType::Json,
         {R"([{"a":1,"b":2},{"x":1.0}])", R"({"items":[{"b":2,"a":1},{"x":1}]})", R"({"annotations":[5]})"},
         R"([{"a":1,"b":2},{"x":1.0},{"x":1}])", {}},
        {"list entries as strings", OutputType::List,
         {"```json\n[\"x\", 1, \"1\", {\"k\":true}]\n```", R"({"items":["x"," x"]})", std::nullopt},
         R"(["x","1","{\"k\":true}"," x"])", {2}},
        {"one usable section of ten", OutputType::List,
         {std::nullopt, std::nullopt, "[]", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, "```"},
         "[]", {0, 1, 3, 4, 5, 6, 7, 8, 9}},
        {"every section failed", OutputType::Annotations, {std::nullopt, "{broken"}, nothing, {}},
        {"text is not merged here", OutputType::Text, {"[]"},
         "Text output must be merged by the LLM reduce path, not deterministically.", {}},
        {"playbook verdicts are not merged here", OutputType::PlaybookVerdicts, {"[]"},
         "Playbook verdicts are merged with their run plan (reduce_playbook), not by type.", {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto merged = merge_typed_results(each.type, sections_of(each.answers, each.unheaded));
        // Comparing content on both paths catches a merge that fails or succeeds against
        // expectation, since the expected JSON and the error texts differ.
        if (!merged) {
            EXPECT_EQ(merged.error().message(), each.content);
            continue;
        }
        // The comparison is on text, so member order and number spelling count too.
        EXPECT_EQ(merged->content, each.content);
        EXPECT_EQ(merged->failed_sections, each.failed);
        EXPECT_FALSE(merged->cut_off);
    }
}

TEST(TypedMerge, AnswersAreReadThroughOneCodeFence)
{
    EXPECT_EQ(*parse_json_answer("  ```json\n{\"a\": [1]}\n```  "), nlohmann::json::parse(R"({"a":[1]})"));
    // A no-break space before the answer is stripped like ordinary white space.
    EXPECT_EQ(*parse_json_answer("\u00a0[1, 2]\n"), nlohmann::json::parse("[1,2]"));
    // With no line break after the opening marks the fence is not taken off, and what remains is
    // not JSON.
    EXPECT_FALSE(parse_json_answer("```{\"a\":1}```"));
    EXPECT_FALSE(parse_json_answer("{\"a\":1} trailing"));
    EXPECT_FALSE(parse_json_answer(""));
}

TEST(TypedMerge, TextAnswersJoinUnderSectionHeaders)
{
    // The failed second section leaves no header behind, and the third keeps its place as 3/3
    // rather than moving up.
    auto joined = join_section_texts(sections_of({"  First answer.\n", std::nullopt, "Third."}));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->text, "[Section 1/3: H0]\nFirst answer.\n\n[Section 3/3: H2]\nThird.");
    EXPECT_EQ(joined->failed_sections, (std::vector<std::uint32_t>{1}));

    auto unheaded = join_section_texts(sections_of({"a"}, true));
    ASSERT_TRUE(unheaded);
    EXPECT_EQ(unheaded->text, "[Section 1/1: Section 1]\na");

    auto none = join_section_texts(sections_of({std::nullopt, std::nullopt}));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Every section failed to produce a usable result \u2014 nothing to merge.");
}

} // namespace
} // namespace ostrel::batch
