// write_filled_output as `ostrel invoke` runs it, its bytes sent as a JSON array of numbers: the
// program reads the array as bytes (a number costs a byte, not a value of the tree) and writes
// exactly those bytes; an array that holds anything but bytes is refused as before.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

TEST(OutputBytesProgramTest, AJsonArrayOfBytesIsWrittenAsItsBytes)
{
    struct Case {
        const char* name;
        nlohmann::json contents;
        std::string written; // the file's bytes; none when refused
        const char* refusal;
    };
    std::string every_byte;
    std::vector<int> every_number;
    for (int byte = 0; byte < 256; ++byte) {
        every_byte.push_back(static_cast<char>(byte));
        every_number.push_back(byte);
    }
    const Case cases[] = {
        {"every byte", every_number, every_byte, ""},
        {"a PDF's opening", nlohmann::json::array({37, 80, 68, 70, 10}), "%PDF\n", ""},
        {"no bytes", nlohmann::json::array(), "", ""},
        {"a number past a byte", nlohmann::json::array({1, 256}), "",
         "invalid args `contents` for command `write_filled_output`: invalid value: integer `256`, expected u8"},
        {"a text among the bytes", nlohmann::json::array({1, "2"}), "",
         "invalid args `contents` for command `write_filled_output`: invalid type: string \"2\", expected u8"},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        testing::TempDir home;
        const auto workspace = home / "ws";
        std::filesystem::create_directories(workspace);
        home.write("data/settings.yaml",
                   "workspaces:\n  roots:\n    - path: \"" + workspace.string() + "\"\n      indexing: false\n");
        const auto result = testing::invoke(home.path().string(), "write_filled_output",
                                            {{"directory", workspace.string()}, {"filename", "out.pdf"},
                                             {"contents", test_case.contents}});
        const auto file = workspace / "out.pdf";
        if (*test_case.refusal == '\0') {
            ASSERT_EQ(result.exit_code, 0) << result.err;
            EXPECT_EQ(testing::read_text(file), test_case.written);
        } else {
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_NE(result.err.find(test_case.refusal), std::string::npos) << result.err;
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
}

} // namespace
} // namespace ostrel
