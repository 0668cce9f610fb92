// The whole program with the embedding engine in its start-up: switching semantic search on
// embeds through the registered engine with the real server, and the exit request stops that
// server before the program ends.

#include <fstream>
#include <regex>
#include <sstream>

#include "engine_fixture.hpp"
#include "platform/process_table.hpp"
#include "support/child_process.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::EngineTest;
using ostrel::testing::TinyModelInstall;

std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(EngineTest, SemanticSearchSwitchesOnThroughTheEmbeddingServerWhichEndsAtExit)
{
    // The default embedding model of a fresh database is "bge-m3": the tiny model stands in for it.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "bge-m3"});
    auto answer = ostrel::testing::invoke(home().path().string(), "enable_semantic_search", nlohmann::json::object());
    ASSERT_EQ(answer.exit_code, 0) << answer.err;
    EXPECT_EQ(nlohmann::json::parse(answer.out), nlohmann::json::parse(R"({"model":"bge-m3","documentsScheduled":0})"));

    auto log = read_text(data_dir() / "ostrel.log");
    EXPECT_NE(log.find("[embed-engine] loaded embedding model 'bge-m3' (pooling mean)"), std::string::npos) << log;
    std::smatch killed;
    ASSERT_TRUE(std::regex_search(log, killed, std::regex(R"(\[embed-engine\] killed sidecar pid (\d+))")))
        << "the exit request did not stop the server";
    auto pid = static_cast<pid_t>(std::stol(killed[1].str()));
    EXPECT_TRUE(eventually([&] { return !platform::read_process(pid); })) << "the server outlived the program";

    // Without the model the switch is refused with the engine's message, and no server starts.
    std::filesystem::remove_all(models_dir() / "bge-m3");
    auto refused = ostrel::testing::invoke(home().path().string(), "enable_semantic_search", nlohmann::json::object());
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("embedding model 'bge-m3' is not downloaded — open Settings → Models"), std::string::npos)
        << refused.err;
}

} // namespace
} // namespace ostrel::engine
