// `ostrel invoke export_to_html -`: a document longer than one command-line argument may be comes
// on standard input, and the program prints the page as the page's call gets it.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

TEST(HtmlExportProgram, ArgumentsOnStandardInputGiveThePage)
{
    TempDir home;
    std::string content;
    while (content.size() < 300'000) // beyond the 128 KiB a single argument can hold
        content += "Paragraph with *emphasis* and <b>raw</b> HTML.\n\n";
    const nlohmann::json args = {{"content", content}, {"title", "Long"}, {"includeMetadata", false}};
    const ProcessResult result =
        run_process({ostrel_binary(), "invoke", "export_to_html", "-"},
                    {{"OSTREL_DATA_DIR", home.path().string() + "/data"},
                     {"OSTREL_CONFIG_DIR", home.path().string() + "/config"},
                     {"OSTREL_LOG", "error"}},
                    args.dump());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto answer = nlohmann::json::parse(result.out);
    ASSERT_TRUE(answer.is_string());
    const std::string page = answer.get<std::string>();
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 100);
    EXPECT_TRUE(page.ends_with("<p>Paragraph with <em>emphasis</em> and <b>raw</b> HTML.</p>\n\n</body>\n</html>"));
}

} // namespace
} // namespace ostrel::testing
