// The workspace search through the whole program's browser bridge, as the page calls it: the bridge
// sends the answer of one root while the search writes it, and what arrives has exactly the bytes
// of the whole answer; a refusal that comes before the search still comes with its sentence.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "search/workspace_text_search.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ServedProgram;
using testing::TempDir;

// Notes in a few folders, a hit on every other line, with characters that JSON escapes: some MB of
// answer for a word on those lines.
void write_notes(const TempDir& home, const std::string& folder, int files)
{
    for (int file = 0; file < files; ++file) {
        std::string text;
        for (int line = 0; line < 80 + file % 40; ++line)
            text += "line " + std::to_string(line) + (line % 2 == 0 ? " a Payment \"due\"\t\xC3\xA4" : " nothing") +
                    std::string(static_cast<std::size_t>(file % 5) * 30, 'z') + "\n";
        home.write(folder + "/d" + std::to_string(file % 6) + "/n" + std::to_string(file) + ".md", text);
    }
}

std::string whole_answer(const std::vector<fs::path>& roots, const std::string& query, std::uint64_t limit)
{
    auto pieces = search::search_workspace_json(roots, query, limit);
    EXPECT_TRUE(pieces) << pieces.error().message();
    std::string text;
    for (const std::string& piece : pieces ? *pieces : std::vector<std::string>{})
        text += piece;
    return text;
}

class BridgeSearchAnswerTest : public ::testing::Test {
protected:
    // A program whose workspace has the roots `folders` (below the home).
    std::unique_ptr<ServedProgram> serve(const std::vector<std::string>& folders)
    {
        fs::create_directories(home / "data");
        std::string settings = "workspaces:\n  roots:\n";
        for (const std::string& folder : folders)
            settings += "    - path: \"" + (home / folder).string() + "\"\n      indexing: false\n";
        home.write("data/settings.yaml", settings);
        auto program = std::make_unique<ServedProgram>(home.path());
        EXPECT_TRUE(program->ready()) << program->process().stderr_text();
        return program;
    }

    TempDir home;
};

TEST_F(BridgeSearchAnswerTest, TheAnswerThatArrivesHasTheWholeAnswersBytes)
{
    write_notes(home, "one", 300);
    write_notes(home, "two", 20);
    struct Case {
        const char* what;
        std::vector<std::string> roots;
        std::string query;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {"no hits", {"one"}, "absent", 20},
        {"many hits, MBs of answer", {"one"}, "PAYMENT", UINT64_MAX},
        {"a limit", {"one"}, "payment", 777},
        {"several roots", {"two", "one"}, "payment", 3000},
    };
    for (const Case& one : cases) {
        auto program = serve(one.roots);
        ASSERT_TRUE(program->ready()) << one.what;
        std::vector<fs::path> roots;
        for (const std::string& folder : one.roots)
            roots.push_back(fs::canonical(home / folder)); // as the program resolves its roots
        const std::string whole = whole_answer(roots, one.query, one.limit);
        const auto answer = program->call("search_workspace_files", {{"query", one.query}, {"limit", one.limit}});
        EXPECT_EQ(answer.status, 200) << one.what;
        EXPECT_TRUE(answer.content_type.starts_with("application/json")) << one.what;
        EXPECT_EQ(answer.body.size(), whole.size()) << one.what;
        EXPECT_TRUE(answer.body == whole) << one.what;
        if (std::string(one.what).starts_with("many")) {
            EXPECT_GT(whole.size(), std::size_t{2} << 20) << "the answer spans several pieces";
        }
    }
}

TEST_F(BridgeSearchAnswerTest, ARefusalBeforeTheSearchKeepsItsSentence)
{
    write_notes(home, "one", 3);
    auto program = serve({"one"});
    ASSERT_TRUE(program->ready());
    const auto refused = program->call("search_workspace_files", {{"query", "payment"}, {"limit", -1}});
    EXPECT_EQ(refused.status, 400);
    const auto sentence = nlohmann::json::parse(refused.body, nullptr, false);
    ASSERT_TRUE(sentence.is_string()) << refused.body;
    EXPECT_NE(sentence.get<std::string>().find("limit"), std::string::npos) << refused.body;
}

} // namespace
} // namespace ostrel
