// Filling through apply_placeholders, as a table of texts, values and filled texts; and the
// refusals of values that are not an object of strings.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "placeholders/blocking_join.hpp"
#include "placeholders_fixture.hpp"
#include "runtime/runtime.hpp"

namespace ostrel::testing {
namespace {

// One text with its values and the exact filled result; `what` labels the row in a failure.
struct FillCase {
    const char* what;
    std::string text;
    nlohmann::json values;
    std::string expected;
};

class FillCommandsTest : public PlaceholdersTest {};

TEST_F(FillCommandsTest, FillsEveryCase)
{
    // Filling is a single pass: {{A}} with the value "{{B}}" stays "{{B}}" even though B has a
    // value. An empty value is still a value and erases the placeholder, whereas a missing key
    // leaves it as written, suffix included. The row with "Żółw" replaces text by longer,
    // multi-byte text ahead of two more placeholders, so positions not adjusted for the change
    // would garble "ü" and "c".
    const std::vector<FillCase> cases = {
        {"both syntaxes", "Dear {{CLIENT}}, see [CLIENT].", {{"CLIENT", "Beta Ltd"}}, "Dear Beta Ltd, see Beta Ltd."},
        {"suffix goes with the placeholder", "Due {{DUE:date}}.", {{"DUE", "1 May 2025"}}, "Due 1 May 2025."},
        {"values are not scanned again", "{{A}} {{B}}", {{"A", "{{B}}"}, {"B", "x"}}, "{{B}} x"},
        {"empty value", "<{{CLIENT}}|[CLIENT:money]>", {{"CLIENT", ""}}, "<|>"},
        {"no key keeps the written form", "{{CLIENT}} [CLIENT:money]", {{"OTHER", "x"}}, "{{CLIENT}} [CLIENT:money]"},
        {"names match exactly", "{{CLIENT}}", {{"client", "x"}}, "{{CLIENT}}"},
        {"code keeps its placeholders", "`{{A}}` and\n```\n{{A}}\n```\n{{A}}", {{"A", "v"}}, "`{{A}}` and\n```\n{{A}}\n```\nv"},
        {"literal values, offsets kept", "{{A}} [B] {{C}}", {{"A", "Żółw $1 \\0 **b** <i>"}, {"B", "ü"}, {"C", "c"}},
         "Żółw $1 \\0 **b** <i> ü c"},
        {"empty map", "{{A}} [B]", nlohmann::json::object(), "{{A}} [B]"},
        {"line breaks kept", "x {{A}} y", {{"A", "1\r\n2"}}, "x 1\r\n2 y"},
    };
    for (const FillCase& fill_case : cases) {
        SCOPED_TRACE(fill_case.what);
        EXPECT_EQ(ok("apply_placeholders", {{"text", fill_case.text}, {"values", fill_case.values}}),
                  fill_case.expected);
    }
}

// Each line has a placeholder in code, one to fill and one without a value, so the small-text
// rules are checked again at size. At 18 bytes a line the text ends at 600,012 bytes.
TEST_F(FillCommandsTest, LongTextsAreFilledAlike)
{
    std::string text;
    std::string expected;
    while (text.size() <= 600'000) {
        text += "`{{A}}` {{A}} [B]\n";
        expected += "`{{A}}` alpha [B]\n";
    }
    EXPECT_EQ(ok("apply_placeholders", {{"text", text}, {"values", {{"A", "alpha"}}}}), expected);
}

TEST_F(FillCommandsTest, AFilledTextPastItsLimitIsRefusedBeforeItIsBuilt)
{
    // 64 MiB exactly is given; one byte more is refused, and so is a gigabyte of a short text.
    const std::string value(67'108'864 - 2, 'v');
    // The limit is 64 × 1024 × 1024 = 67,108,864 bytes of filled text; "<" and ">" take the 2
    // bytes left free in the value. get_ref reads the size without copying the string.
    EXPECT_EQ(ok("apply_placeholders", {{"text", "<{{A}}>"}, {"values", {{"A", value}}}}).get_ref<const std::string&>().size(),
              67'108'864u);
    // The added full stop makes 67,108,865 bytes, one past the limit.
    EXPECT_EQ(refused("apply_placeholders", {{"text", "<{{A}}>."}, {"values", {{"A", value}}}}),
              "The filled text would be larger than 64 MiB.");
    // The text is only 600,000 bytes, but filled it would be 100,000 × (10,240 + 1) =
    // 1,024,100,000. The size therefore has to be summed from the placeholders that have a value,
    // before any output is built.
    std::string text;
    for (int index = 0; index < 100'000; ++index)
        text += "{{A}} ";
    EXPECT_EQ(refused("apply_placeholders", {{"text", text}, {"values", {{"A", std::string(10'240, 'v')}}}}),
              "The filled text would be larger than 64 MiB.");
    // Placeholders without a value take no room.
    EXPECT_EQ(ok("apply_placeholders", {{"text", text}, {"values", {{"B", std::string(10'240, 'v')}}}}), text);
}

// Numbers and null are refused, not converted to text, and the message names the type found.
// Leaving out `values` altogether is a different error from giving a wrong one.
TEST_F(FillCommandsTest, ValuesMustBeAnObjectOfStrings)
{
    EXPECT_EQ(refused("apply_placeholders", {{"text", "{{A}}"}, {"values", {{"A", 1}}}}),
              "invalid args `values` for command `apply_placeholders`: invalid type: integer `1`, expected a string");
    EXPECT_EQ(refused("apply_placeholders", {{"text", "{{A}}"}, {"values", {{"A", nullptr}}}}),
              "invalid args `values` for command `apply_placeholders`: invalid type: null, expected a string");
    EXPECT_EQ(refused("apply_placeholders", {{"text", "{{A}}"}}),
              "invalid args `values` for command `apply_placeholders`: command apply_placeholders missing required key values");
}

// A blocking task that does not complete fails the command with its name, never the process.
TEST(BlockingJoinTest, AFailedTaskBecomesTheCommandsText)
{
    Runtime runtime(1, 1);
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // as returning void. The exception's text is placed after the command name and "join failed".
    auto thrown = placeholders::join_blocking(runtime, "apply_placeholders", []() -> std::string {
        throw std::runtime_error("out of memory");
    });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().message(), "apply_placeholders join failed: out of memory");
    auto done = placeholders::join_blocking(runtime, "apply_placeholders", [] { return std::string("x"); });
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, "x");
    // A task that returns its own failure did complete, so its message passes through without the
    // "join failed" prefix, and the Result is not nested in another.
    auto inner = placeholders::join_blocking(runtime, "plan_filled_documents",
                                             []() -> Result<int> { return fail("its own refusal"); });
    ASSERT_FALSE(inner);
    EXPECT_EQ(inner.error().message(), "its own refusal");
    // Runs last, since each join above needs the runtime to run its task.
    runtime.shutdown();
}

} // namespace
} // namespace ostrel::testing
