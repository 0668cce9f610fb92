#include "util/code_fence.hpp"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(StripCodeFence, Cases)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"  plain answer \n", "plain answer"},
        {"```markdown\nThe clause reads.\n```", "The clause reads."},
        {"\n```\n  two\nlines  \n```\n\n", "two\nlines"},
        // Only an opening fence line: nothing is left.
        {"```json", ""},
        {"```python\n", ""},
        // No closing fence: the first line still goes.
        {"```\nopen only", "open only"},
        // A fence that does not open the text stays, and so does one that closes it.
        {"Text\n```\ncode\n```", "Text\n```\ncode\n```"},
        // The closing fence is found after the trailing white space is gone (U+3000 included).
        {"```\nbody\n```\xE3\x80\x80", "body"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strip_code_fence(c.text), c.expected) << c.text;
}

} // namespace
} // namespace ostrel
