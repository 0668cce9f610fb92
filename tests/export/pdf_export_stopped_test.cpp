// `ostrel invoke export_to_pdf -` stopped by a signal while it lays out a long document: the export
// is dropped and the program ends with the signal's code (128 and its number), its answer never
// printed, rather than finishing the export first.

#include <csignal>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

TEST(PdfExportStopped, ASignalEndsTheExportAndTheProgram)
{
    struct Case {
        int signal;
        int exit_code;
    };
    const Case cases[] = {{SIGTERM, 143}, {SIGINT, 130}};
    TempDir home;
    std::string content;
    for (int paragraph = 0; paragraph < 20'000; ++paragraph)
        content += "Paragraph " + std::to_string(paragraph) + " goes on with *some* **strong** words.\n\n";
    const auto arguments =
        home.write("arguments.json", nlohmann::json{{"content", content}, {"title", "Long"}, {"includeMetadata", false}}.dump());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        BackgroundProcess program({"sh", "-c", "exec \"$0\" invoke export_to_pdf - < \"$1\"", ostrel_binary(), arguments.string()},
                                  {{"OSTREL_DATA_DIR", (home / "data").string()},
                                   {"OSTREL_CONFIG_DIR", (home / "config").string()},
                                   {"OSTREL_LOG", "debug"}});
        ASSERT_TRUE(program.wait_for_output("command export_to_pdf", std::chrono::seconds(60), true)) << program.stderr_text();
        EXPECT_EQ(program.stop(c.signal, std::chrono::seconds(60)), c.exit_code);
        EXPECT_EQ(program.stdout_text(), "") << "the export was finished and its answer printed";
    }
}

} // namespace
} // namespace ostrel::testing
