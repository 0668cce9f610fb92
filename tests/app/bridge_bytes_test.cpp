// Bytes through the whole program's browser bridge, both ways, as they are: a save sends its path as
// JSON with the file's bytes after it in one body, a read answers the bytes as the body itself.
// Every one of the 256 byte values comes back unchanged; a body whose arguments do not fit is
// refused and writes nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/invocation.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ServedProgram;
using testing::TempDir;

// Every byte value in order, then in every pair of neighbours, then a few MB of random bytes: the
// body takes many reads and writes, and any byte changed, lost or added on the way shows.
std::string all_byte_values()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(255 - value);
        bytes += static_cast<char>(value);
    }
    std::mt19937 random(11);
    while (bytes.size() < 3 * 1024 * 1024 + 17)
        bytes += static_cast<char>(random() & 0xff);
    return bytes;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BridgeBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(workspace);
        fs::create_directories(home / "data");
        home.write("data/settings.yaml",
                   "workspaces:\n  roots:\n    - path: \"" + workspace.string() + "\"\n      indexing: false\n");
        program = std::make_unique<ServedProgram>(home.path());
        ASSERT_TRUE(program->ready()) << program->process().stderr_text();
    }

    // save_binary_file as the page sends it: `arguments` as JSON text, the bytes after it.
    testing::BridgeAnswer save(const std::string& arguments, const std::string& bytes, const std::string& length)
    {
        return program->post("save_binary_file", arguments + bytes, "application/octet-stream",
                             {{std::string(kArgumentsLengthHeader), length}});
    }

    TempDir home;
    fs::path workspace = home / "ws";
    std::unique_ptr<ServedProgram> program;
};

TEST_F(BridgeBytesTest, EveryByteValueGoesOutAndComesBackAsItIs)
{
    const std::string bytes = all_byte_values();
    const std::string path = (workspace / "picture.bin").string();
    const std::string arguments = nlohmann::json{{"filePath", path}}.dump();

    const auto saved = save(arguments, bytes, std::to_string(arguments.size()));
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body, "null");
    ASSERT_EQ(read_file(path).size(), bytes.size());
    EXPECT_TRUE(read_file(path) == bytes);

    const auto read = program->call("read_binary_file", {{"filePath", path}});
    ASSERT_EQ(read.status, 200) << read.body.substr(0, 200);
    EXPECT_EQ(read.content_type, "application/octet-stream");
    ASSERT_EQ(read.body.size(), bytes.size());
    EXPECT_TRUE(read.body == bytes);

    // An empty file both ways.
    const auto emptied = save(arguments, "", std::to_string(arguments.size()));
    ASSERT_EQ(emptied.status, 200) << emptied.body;
    EXPECT_EQ(fs::file_size(path), 0u);
    const auto empty = program->call("read_binary_file", {{"filePath", path}});
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
}

TEST_F(BridgeBytesTest, ABodyWhoseArgumentsDoNotFitIsRefusedAndWritesNothing)
{
    const std::string path = (workspace / "kept.bin").string();
    home.write("ws/kept.bin", "as it was");
    const std::string arguments = nlohmann::json{{"filePath", path}}.dump();
    const std::string length = std::to_string(arguments.size());
    const std::string not_fitting = "The request's arguments do not fit in its body.";
    struct Case {
        const char* what;
        std::string arguments;
        std::string length;
        std::string expected;
    };
    const Case cases[] = {
        {"a length beyond the body", arguments, std::to_string(arguments.size() + 100), not_fitting},
        {"a length that is not a number", arguments, "12a", not_fitting},
        {"a negative length", arguments, "-1", not_fitting},
        {"arguments that are not JSON", "{\"filePath\":", "12", "The request body is not valid JSON: EOF while parsing a value at line 1 column 12"},
        {"arguments that are not an object", "[1]", "3", "The request's arguments are not a JSON object."},
        {"the bytes among the arguments as well", nlohmann::json{{"filePath", path}, {"contents", {1, 2}}}.dump(), "",
         "invalid args `contents` for command `save_binary_file`: the bytes are sent beside the arguments, not among them"},
    };
    for (const Case& refused : cases) {
        const std::string sent_length = refused.length.empty() ? std::to_string(refused.arguments.size()) : refused.length;
        const auto answer = save(refused.arguments, "new bytes", sent_length);
        EXPECT_EQ(answer.status, 400) << refused.what;
        EXPECT_EQ(answer.body, nlohmann::json(refused.expected).dump()) << refused.what;
    }
    // Bytes without any arguments name no file.
    const auto bare = program->post("save_binary_file", "new bytes", "application/octet-stream");
    EXPECT_EQ(bare.status, 400);
    EXPECT_NE(bare.body.find("invalid args `filePath`"), std::string::npos) << bare.body;
    EXPECT_EQ(read_file(path), "as it was");
}

} // namespace
} // namespace ostrel
