// The test driver of the chat tools, run as a program.

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::chat_tools {
namespace {

// Starts the probe as a child process and checks its exit codes and printed output. It makes one
// edit to a temporary document, then asks for a tool definition and two complexity decisions, and
// finally leaves out required arguments.
TEST(ChatToolsProbe, RunsACallAndPrintsDefinitionsAndDecisions)
{
    testing::TempDir folder;
    const auto document = folder.write("doc.md", "# Intro\nThe fee is due.\n");
    const auto run = testing::run_process({OSTREL_CHAT_TOOLS_PROBE, "run", "--doc", document.string(), "edit_document",
                                           R"({"operations":[{"action":"replace","find":"fee","replace":"sum"}]})"});
    // Stops the test here on failure and shows the error output, since the parse below would throw
    // on output that is not JSON.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto printed = nlohmann::ordered_json::parse(run.out);
    EXPECT_EQ(printed["is_error"], false);
    EXPECT_EQ(printed["mutations"].dump(), R"([{"type":"replace","find":"fee","replace":"sum"}])");
    EXPECT_EQ(printed["content_after"], "# Intro\nThe sum is due.\n");

    const auto schema = testing::run_process({OSTREL_CHAT_TOOLS_PROBE, "schema", "edit_document", "--simplified"});
    ASSERT_EQ(schema.exit_code, 0) << schema.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(schema.out)["input_schema"]["properties"]["operations"]["description"],
              "List of find-and-replace operations");

    // The same provider gives Full with this model name and Simplified without one.
    EXPECT_EQ(testing::run_process({OSTREL_CHAT_TOOLS_PROBE, "complexity", "llamacpp", "model-70b"}).out, "Full\n");
    EXPECT_EQ(testing::run_process({OSTREL_CHAT_TOOLS_PROBE, "complexity", "llamacpp"}).out, "Simplified\n");
    // The tool name and its input are missing, which must end with exit code 2.
    EXPECT_EQ(testing::run_process({OSTREL_CHAT_TOOLS_PROBE, "run", "--doc", document.string()}).exit_code, 2);
}

} // namespace
} // namespace ostrel::chat_tools
