// A failure that comes after an answer's first bytes ends it as a whole JSON array whose last
// element is the failure's record.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "search/answer_failure_record.hpp"

namespace ostrel::search {
namespace {

// The whole text of an answer whose beginning is `beginning`: every piece `rest` gives until it
// gives none (at most a hundred calls).
std::string whole_text(std::string beginning, AnswerRest rest)
{
    for (int call = 0; call < 100; ++call) {
        auto pieces = rest();
        EXPECT_TRUE(pieces) << "the rest fails no more";
        if (!pieces || pieces->empty())
            break;
        for (const std::string& piece : *pieces)
            beginning += piece;
    }
    return beginning;
}

TEST(AnswerFailureRecord, AFailureAfterTheFirstBytesEndsTheArrayWithItsRecord)
{
    struct Case {
        const char* what;
        std::string sentence;
        std::string read_as;
    };
    const Case cases[] = {
        {"a system's sentence", "Input/output error (os error 5)", "Input/output error (os error 5)"},
        {"quotes and a line break", "a \"name\"\nsecond line", "a \"name\"\nsecond line"},
        {"a path that is not UTF-8", "cannot read /notes/caf\xE9", "cannot read /notes/caf\xEF\xBF\xBD"},
    };
    for (const Case& one : cases) {
        int calls = 0;
        AnswerRest failing = [&]() -> Result<AnswerPieces> {
            if (++calls == 1)
                return AnswerPieces{",{\"lineNumber\":2}"};
            return fail(one.sentence);
        };
        const std::string text = whole_text("[{\"lineNumber\":1}", ending_failures_in_a_record(failing));
        const auto answer = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(answer.is_array()) << one.what << ": " << text;
        ASSERT_EQ(answer.size(), 3u) << one.what;
        EXPECT_EQ(answer[1]["lineNumber"], 2) << one.what;
        EXPECT_EQ(answer[2], nlohmann::json({{"error", one.read_as}})) << one.what;
        EXPECT_EQ(calls, 2) << one.what << ": nothing is asked of a rest that failed";
    }
}

TEST(AnswerFailureRecord, AnAnswerThatEndsWellIsLeftAsItIs)
{
    int calls = 0;
    AnswerRest well = [&]() -> Result<AnswerPieces> {
        if (++calls == 1)
            return AnswerPieces{",{\"lineNumber\":2}", "]"};
        return AnswerPieces{};
    };
    EXPECT_EQ(whole_text("[{\"lineNumber\":1}", ending_failures_in_a_record(well)),
              "[{\"lineNumber\":1},{\"lineNumber\":2}]");
}

} // namespace
} // namespace ostrel::search
