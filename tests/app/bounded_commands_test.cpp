// Commands whose arguments or answers have a limit, through the whole program: behind the bridge
// as the page calls them, and through `ostrel invoke` with the arguments on standard input. A
// body that cannot hold an accepted argument is refused with the command's own text before it is
// parsed; a filled text past its limit is refused before it is built; a body within the limit is
// still answered by the command itself. The bodies are made here; the program's peak memory is
// read from /proc once all of them were sent.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::ServedProgram;
using testing::TempDir;
using nlohmann::json;

constexpr std::size_t kMiB = 1024 * 1024;

struct BoundedCase {
    const char* label;
    const char* command;
    std::string body; // the JSON text sent
    int status;
    std::string answer_start; // the beginning of the answer's body
};

std::string json_text(const json& value) { return value.dump(); }

// {"contents": [0, 0, ...]} with `count` numbers, written without a JSON tree.
std::string byte_array_body(const std::string& directory, std::size_t count)
{
    std::string body = json_text({{"directory", directory}, {"filename", "big.pdf"}});
    body.pop_back();
    body += ",\"contents\":[";
    body.reserve(body.size() + 2 * count + 2);
    for (std::size_t index = 0; index < count; ++index)
        body += index == 0 ? "0" : ",0";
    body += "]}";
    return body;
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t index = 0; index < times; ++index)
        text += piece;
    return text;
}

// The peak resident size of a process in KiB (VmHWM), 0 when it cannot be read.
std::size_t peak_kib(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoul(line.substr(6));
    return 0;
}

std::vector<BoundedCase> bounded_cases(const TempDir& home)
{
    const std::string folder = (home / "out").string();
    const std::string ten_kib(10 * 1024, 'v');
    return {
        {"a recipe text of 8 MiB", "validate_ostrel_yaml", json_text({{"content", std::string(8 * kMiB, 'a')}}), 400,
         json_text("The recipe text is larger than 1 MiB, the limit of a recipe file")},
        {"a recipe text of 2 MiB is the command's to refuse", "validate_ostrel_yaml",
         json_text({{"content", std::string(2 * kMiB, 'a')}}), 200, "[{\"path\":\"\",\"message\":\"The recipe text is larger than 1 MiB"},
        {"a template of 8 MiB", "doc_templates_create",
         json_text({{"kind", "document"}, {"name", "Big"}, {"body", std::string(8 * kMiB, 'x')}}), 400,
         json_text("A template can be at most 1 MB.")},
        {"a template update of 8 MiB", "doc_templates_save",
         json_text({{"id", "mine.md"}, {"update", {{"name", "Mine"}, {"description", nullptr}, {"body", std::string(8 * kMiB, 'x')}}}}),
         400, json_text("A template can be at most 1 MB.")},
        {"an output file of 64 MiB and one byte as numbers", "write_filled_output", byte_array_body(folder, 64 * kMiB + 1), 400,
         json_text("The file is too large to save.")},
        {"a filled text of a gigabyte", "apply_placeholders",
         json_text({{"text", repeated("{{A}} ", 100'000)}, {"values", {{"A", ten_kib}}}}), 400,
         json_text("The filled text would be larger than 64 MiB.")},
        {"a filled document of a gigabyte", "generate_filled_document",
         json_text({{"sourceText", repeated("{{A}}\n", 100'000)}, {"values", {{"A", ten_kib}}}, {"directory", folder},
                    {"filename", "big.md"}}),
         400, json_text("The filled document is too large to save.")},
    };
}

TEST(BoundedCommandsTest, TheBridgeRefusesOversizedArgumentsBeforeParsingAndFilledTextsBeforeBuilding)
{
    TempDir home;
    std::filesystem::create_directories(home / "out");
    ServedProgram program(home.path());
    ASSERT_TRUE(program.ready()) << program.process().stderr_text();
    for (const BoundedCase& test_case : bounded_cases(home)) {
        SCOPED_TRACE(test_case.label);
        const auto answer = program.post(test_case.command, test_case.body);
        EXPECT_EQ(answer.status, test_case.status) << answer.body.substr(0, 300);
        EXPECT_EQ(answer.body.substr(0, test_case.answer_start.size()), test_case.answer_start) << answer.body.substr(0, 300);
    }
    EXPECT_TRUE(std::filesystem::is_empty(home / "out")) << "nothing was written";
    // The largest body sent is read once; nothing was built from any of them. Before, one of these
    // calls alone took gigabytes.
    const std::size_t peak = peak_kib(program.process().pid());
    ASSERT_GT(peak, 0u);
    EXPECT_LT(peak, 1024u * 1024u) << "peak resident size " << peak << " KiB";
    // Each extra: the program still answers an ordinary call.
    EXPECT_EQ(program.call("get_distribution_channel", json::object()).status, 200);
    EXPECT_EQ(program.process().stop(SIGTERM), 0);
}

TEST(BoundedCommandsTest, InvokeRefusesAnOversizedArgumentOnStandardInputAndOnTheCommandLine)
{
    TempDir home;
    const std::map<std::string, std::string> env = {{"OSTREL_DATA_DIR", (home / "data").string()},
                                                    {"OSTREL_CONFIG_DIR", (home / "config").string()}};
    const auto piped = testing::run_process({testing::ostrel_binary(), "invoke", "validate_ostrel_yaml", "-"}, env,
                                            json_text({{"content", std::string(16 * kMiB, 'a')}}));
    EXPECT_EQ(piped.exit_code, 1) << piped.err;
    EXPECT_NE(piped.err.find("The recipe text is larger than 1 MiB, the limit of a recipe file"), std::string::npos) << piped.err;
    EXPECT_TRUE(piped.out.empty()) << piped.out.substr(0, 200);

    const auto filled = testing::invoke(home.path().string(), "apply_placeholders",
                                        {{"text", repeated("{{A}}", 20'000)}, {"values", {{"A", std::string(4096, 'v')}}}});
    EXPECT_EQ(filled.exit_code, 1) << filled.err;
    EXPECT_NE(filled.err.find("The filled text would be larger than 64 MiB."), std::string::npos) << filled.err;

    const auto within = testing::run_process({testing::ostrel_binary(), "invoke", "apply_placeholders", "-"}, env,
                                             json_text({{"text", "Dear {{A}}"}, {"values", {{"A", "Ann"}}}}));
    EXPECT_EQ(within.exit_code, 0) << within.err;
    EXPECT_EQ(within.out, "\"Dear Ann\"\n");
}

} // namespace
} // namespace ostrel
