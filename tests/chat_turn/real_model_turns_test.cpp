// The chat turns of real models, replayed: the replies SmolLM3-3B and granite-3.3-2b-instruct gave
// in the lane of real models (bench/real_models, captured into tests/fixtures/real_models) are
// served again, in order, by a loopback stand-in for the model server, and each turn runs through
// the real dispatcher, chat turn, reply reader, tools and memory tags on a real document file.
// What the user sees holds no tag, think tag or call of a tool offered; a call the model wrote ran.

#include <fstream>

#include "chat_turn/document_chat_fixture.hpp"
#include "document_memory/memory_markers.hpp"
#include "providers/local/llama_reply.hpp"
#include "providers/local/local_chat_engine.hpp"
#include "providers/local/text_tool_calls.hpp"

namespace ostrel::chat_turn {
namespace {

// The local engine with one model "running" at a fake server's address.
class ReplayChatEngine final : public providers::LocalChatEngine {
public:
    ReplayChatEngine(std::string base_url, std::filesystem::path models_dir, std::string architecture)
        : m_base_url(std::move(base_url)), m_models_dir(std::move(models_dir)), m_architecture(std::move(architecture))
    {
    }
    Result<providers::ServedModel> ensure_chat_model_loaded(const std::string& model_id, std::stop_token) override
    {
        m_model = model_id;
        return *running_model();
    }
    std::optional<providers::ServedModel> running_model() override
    {
        return providers::ServedModel{m_model, m_architecture, 16384, 3.0F, std::nullopt};
    }
    std::optional<providers::ChatServerEndpoint> chat_server_endpoint() override
    {
        return providers::ChatServerEndpoint{m_base_url, "key"};
    }
    std::optional<std::string> preferred_chat_model() override { return std::nullopt; }
    Result<std::filesystem::path> models_dir() override { return m_models_dir; }
    void apply_engine_settings(Database&) override {}
    std::unique_ptr<providers::EngineUse> use() override { return std::make_unique<providers::EngineUse>(); }

private:
    std::string m_base_url;
    std::filesystem::path m_models_dir;
    std::string m_architecture;
    std::string m_model = "replayed";
};

std::filesystem::path fixture_path(const std::string& name)
{
    return std::filesystem::path(OSTREL_TEST_SOURCE_DIR) / "tests" / "fixtures" / "real_models" / name;
}

bool has_values(const DocumentMemoryBlock& block) { return block.document_type || block.language || block.tone; }

class RealModelTurnsTest : public DocumentChatTest {
protected:
    void replay(const std::string& fixture, const std::string& architecture)
    {
        if (!std::filesystem::exists(fixture_path(fixture)))
            GTEST_SKIP() << "no replies of this model captured yet: bench/real_models/capture-replies writes them";
        std::ifstream in(fixture_path(fixture));
        const auto captured = ordered_json::parse(in);
        const std::string lease = read_lease();
        const auto path = workspace / "lease.md";
        app->services().manage<providers::LocalChatEngine>(
            std::make_shared<ReplayChatEngine>(server.origin(), home / "data" / "models", architecture));
        for (const auto& turn : captured["turns"]) {
            SCOPED_TRACE(fixture + ": " + turn["message"].get<std::string>());
            std::ofstream(path, std::ios::trunc) << lease;
            std::vector<fakes::ScriptedReply> replies;
            for (const auto& recorded : turn["replies"])
                replies.push_back(fakes::ScriptedReply::json(200, recorded["reply"]));
            // Where the program asks for more than the model was asked in the lane (a call it now
            // reads ran), the stand-in ends the turn with a plain answer.
            replies.push_back(fakes::ScriptedReply::json(200, kClosingReply));
            server.script("POST", "/v1/chat/completions", std::move(replies));
            const std::size_t asked_before = server.request_count();
            auto args = message(turn["message"], lease);
            args["provider"] = "Local";
            args["model"] = "replayed";
            args["documentId"] = "doc_lease00000001";
            args["filePath"] = path.string();
            args.erase("authToken");
            auto answer = chat(args);
            ASSERT_TRUE(answer.ok) << answer.refusal();
            // The tools of this turn's requests here, which may be fewer than in the lane (no
            // semantic search without an embedding model).
            const auto requests = server.requests();
            ASSERT_GT(requests.size(), asked_before);
            std::vector<std::string> offered;
            for (const auto& tool : requests[asked_before].json().value("tools", ordered_json::array()))
                offered.push_back(tool["function"]["name"].get<std::string>());
            const std::string content = answer.value["content"];
            for (const char* mark : {"[MEMORY:", "[CONSTRAINT:", "<think>", "</think>", "<tool_call>", "</tool_call>"})
                EXPECT_EQ(content.find(mark), std::string::npos) << mark << " in: " << content;
            EXPECT_FALSE(providers::find_text_tool_calls(content, offered).first) << content;
            // The first reply's call, when it names a tool offered here, ran.
            const auto& first = turn["replies"][0]["reply"]["choices"][0]["message"];
            const bool wrote_a_call =
                (first.contains("tool_calls") && !first["tool_calls"].empty()) ||
                (first["content"].is_string() && providers::find_text_tool_calls(first["content"].get<std::string>(), offered).first);
            EXPECT_EQ(answer.value["tool_calls"].empty(), !wrote_a_call) << answer.value.dump();
        }
    }

    std::string read_lease() const
    {
        std::ifstream in(std::string(OSTREL_TEST_SOURCE_DIR) + "/bench/real_models/scenario.json");
        return ordered_json::parse(in)["document"];
    }

    const ordered_json kClosingReply = {
        {"choices", {{{"index", 0}, {"finish_reason", "stop"}, {"message", {{"role", "assistant"}, {"content", "That is all."}}}}}}};
    fakes::FakeServer server;
};

// Each reply on its own, as far as the chat reads it before the user sees it: the reply reader
// takes out the calls, then the memory and constraint tags go, wherever the model put them.
TEST(RealModelReplies, NoTagStaysInWhatTheUserReads)
{
    std::size_t tagged = 0;
    for (const char* fixture : {"SmolLM3-3B.json", "granite-3.3-2b-instruct.json"}) {
        if (!std::filesystem::exists(fixture_path(fixture)))
            GTEST_SKIP() << "no replies of " << fixture << " captured yet: bench/real_models/capture-replies writes them";
        std::ifstream in(fixture_path(fixture));
        const auto captured = ordered_json::parse(in);
        for (const auto& turn : captured["turns"])
            for (const auto& recorded : turn["replies"]) {
                const auto tools = recorded["tools"].get<std::vector<std::string>>();
                for (const auto& block : providers::assemble_chat_reply(recorded["reply"], "m", tools).content) {
                    const auto* text = std::get_if<providers::TextBlock>(&block);
                    if (text == nullptr)
                        continue;
                    SCOPED_TRACE(std::string(fixture) + ": " + text->text);
                    std::string shown = document_memory::extract_constraint_markers(text->text).answer;
                    if (auto marker = document_memory::extract_memory_markers(shown)) {
                        tagged += has_values(marker->block) ? 1 : 0;
                        shown = marker->answer;
                    }
                    for (const char* mark : {"[MEMORY:", "[CONSTRAINT:"})
                        EXPECT_EQ(shown.find(mark), std::string::npos) << mark;
                }
            }
    }
    EXPECT_GT(tagged, 0u) << "the models tagged the lease in these replies";
}

TEST_F(RealModelTurnsTest, SmolLM3)
{
    replay("SmolLM3-3B.json", "smollm3");
}

TEST_F(RealModelTurnsTest, Granite)
{
    replay("granite-3.3-2b-instruct.json", "granite");
}

} // namespace
} // namespace ostrel::chat_turn
