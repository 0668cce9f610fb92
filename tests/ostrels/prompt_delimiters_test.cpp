// A text answer framed by the prompt's own delimiter lines, as small models answer a recipe.

#include "ostrels/prompt_delimiters.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(PromptDelimiters, TheFrameOfThePromptLeavesTheAnswer)
{
    struct Case {
        const char* answer;
        const char* input;
        const char* shown;
    };
    const Case cases[] = {
        {"\"\"\"\nThe tenant pays 1,200 euros each month.\n\"\"\"", "The tenant pays 1200 euros a month.",
         "The tenant pays 1,200 euros each month."},
        {"\n  \"\"\"  \n- [ ] Sign the lease\n- [ ] Pay the deposit\n\"\"\"\n\n", "Notes", "- [ ] Sign the lease\n- [ ] Pay the deposit"},
        // The input was framed so itself: the frame is the user's, and stays.
        {"\"\"\"\nquoted\n\"\"\"", "\"\"\"\nquoted text\n\"\"\"", "\"\"\"\nquoted\n\"\"\""},
        // Only a first and a last line count; a delimiter elsewhere is text.
        {"\"\"\"\nstart only", "x", "\"\"\"\nstart only"},
        {"A \"\"\" in a line\n\"\"\"", "x", "A \"\"\" in a line\n\"\"\""},
        {"\"\"\"\n\"\"\"", "x", "\"\"\"\n\"\"\""},
        {"Plain answer.", "x", "Plain answer."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(without_prompt_delimiters(c.answer, c.input), c.shown) << c.answer;
}

} // namespace
} // namespace ostrel
