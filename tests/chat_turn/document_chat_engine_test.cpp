// The document chat command on the real local engine with the tiny test model that ends its answers, and
// the memory tags of an answer written into a real document file.

#include <fstream>
#include <future>
#include <thread>

#include "app/local_engine_startup.hpp"
#include "engine/sidecar_program.hpp"
#include "support/log_capture.hpp"
#include "chat_turn/document_chat_fixture.hpp"
#include "providers/local/local_chat_engine.hpp"
#include "support/server_activity.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::chat_turn {
namespace {

// Runs a whole turn with a real llama-server process behind the Local provider, so the scripted
// cloud replies play no part here.
TEST_F(DocumentChatTest, OneTurnOnTheLocalEngineEnds)
{
    // The twin of the tiny model that answers every prompt with one sentence and ends.
    ostrel::testing::install_tiny_model(home / "data" / "models",
                                        {.id = "tiny-chat", .role = "chat", .ends_answers = true});
    app->services().manage(std::make_shared<engine::SidecarProgram>(
        engine::SidecarProgram{ostrel::testing::llama_server_binary(), {"--threads", "1"}}));
    register_local_engines(*app, *db);
    auto args = message("Say hello.", "A short note.");
    args["provider"] = "Local";
    args["model"] = "tiny-chat";
    // A cloud turn is refused without this token; a local one has to work without it.
    args.erase("authToken");
    ostrel::testing::LogCapture log;
    auto answer = chat(args);
    // Stops the engines before the first ASSERT, which would leave the test at once on failure and
    // skip the shutdown. The log and the answer are already held in locals by then.
    stop_local_engines(*app);
    EXPECT_TRUE(log.contains("[llama] chat() model='tiny-chat'")) << "the turn reached the running server";
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["status"], "complete") << answer.value.dump();
    EXPECT_EQ(answer.value["content"], ostrel::testing::kTinyEndingAnswer) << answer.value.dump();
    EXPECT_EQ(answer.value["model"], "tiny-chat");
}

// The turn runs on a second thread while this one watches the server, sends the Stop once tokens
// are being produced, and then collects the answer. Stopping earlier would test a turn that hadn't
// reached the model.
TEST_F(DocumentChatTest, StopEndsALocalTurnWhileTheServerWritesAndLeavesTheServerIdle)
{
    // The random tiny model writes until its token limit; Stop comes after its first tokens.
    ostrel::testing::install_tiny_model(home / "data" / "models", {.id = "tiny-chat", .role = "chat"});
    // Unlike the test above, this server is started with its metrics endpoint on.
    app->services().manage(std::make_shared<engine::SidecarProgram>(
        engine::SidecarProgram{ostrel::testing::llama_server_binary(), {"--threads", "1", "--metrics"}}));
    register_local_engines(*app, *db);
    auto args = message("Write a long story about the lease.", "A short note.");
    args["provider"] = "Local";
    args["model"] = "tiny-chat";
    args.erase("authToken");
    // chat() blocks until the turn is over, so it needs its own thread for a Stop to be sent
    // meanwhile. The lambda holds args by reference; they stay alive until running.get() below.
    auto running = std::async(std::launch::async, [&] { return chat(args); });

    auto engine = app->services().try_get<providers::LocalChatEngine>();
    ASSERT_TRUE(engine);
    std::optional<providers::ChatServerEndpoint> endpoint;
    // The deadline covers starting the server, loading the model and the first tokens. Polling
    // every 20 ms keeps the Stop close to the start of the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        endpoint = engine->chat_server_endpoint();
        if (endpoint && ostrel::testing::server_generating(endpoint->base_url, endpoint->api_key))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop can also end by running out of time, with endpoint still empty, so both conditions
    // are asked again before endpoint is dereferenced.
    ASSERT_TRUE(endpoint && ostrel::testing::server_generating(endpoint->base_url, endpoint->api_key))
        << "the server never started the answer";
    // The turn is found by its document: this id has to be the one message() puts into the
    // arguments.
    auto cancelled = testing::dispatch_and_wait(*dispatcher, "cancel_chat", {{"documentId", "doc-1"}});
    EXPECT_TRUE(cancelled.ok) << cancelled.refusal();
    auto answer = running.get();
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["status"], "cancelled") << answer.value.dump();
    EXPECT_EQ(answer.value["cancelled"], true);
    // Tokens had been written before the Stop, yet the partial text is dropped and not returned as
    // an answer.
    EXPECT_EQ(answer.value["content"], "");
    EXPECT_EQ(answer.value["model"], "tiny-chat");

    // The server saw the connection close and ended the answer: nothing is being processed.
    EXPECT_TRUE(ostrel::testing::server_goes_idle(endpoint->base_url, endpoint->api_key))
        << "the server is still writing the stopped answer";
    // The engines are stopped last because the idle check has to ask a server that is still up.
    stop_local_engines(*app);
}

// The reply's tags meet a block that already has a tone and one rule, which shows both halves of
// the merge: new entries are added, existing ones are neither replaced nor doubled.
TEST_F(DocumentChatTest, MemoryTagsAreWrittenIntoTheDocument)
{
    const auto file = workspace / "lease.md";
    const std::string body = "# Lease\n\nThe notice period is 30 days.\n";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the turn reads it.
    std::ofstream(file) << "---\nid: doc-1\ntitle: Lease\ncreated: 2026-01-01T00:00:00Z\nmodified: "
                           "2026-01-01T00:00:00Z\nostrel:\n  tone: casual\n  constraints:\n  - Keep answers short\n---\n\n"
                        << body;
    // The first rule repeats one from the file, the second is new. The MEMORY tag offers a type, a
    // language and a tone that conflicts with the file's "casual".
    script({text_reply("Noted.\n[CONSTRAINT: Keep answers short]\n[CONSTRAINT: Cite the clause number]\n\n"
                       "[MEMORY: type=contract, lang=en, tone=formal]")});
    auto args = message("Always cite the clause number.", body);
    args["filePath"] = file.string();
    auto answer = chat(args);
    ASSERT_TRUE(answer.ok) << answer.refusal();
    // The tags are taken out of the text the user sees, together with the blank lines around them.
    EXPECT_EQ(answer.value["content"], "Noted.");
    // The repeated rule isn't reported as added. rules_before holds the list as it stood before
    // this turn.
    EXPECT_EQ(answer.value["memory_changes"].dump(),
              R"({"added_rules":["Cite the clause number"],"rules_before":["Keep answers short"]})");

    const std::string written = ostrel::testing::read_text(file);
    // The tag's key "type" is stored under the name document_type.
    EXPECT_NE(written.find("document_type: contract"), std::string::npos) << written;
    EXPECT_NE(written.find("tone: casual"), std::string::npos) << "a tone already there stays\n" << written;
    EXPECT_NE(written.find("- Cite the clause number"), std::string::npos) << written;
    // Checks the end of the file in one piece: closing line, blank line and body must come through
    // the rewrite unchanged.
    EXPECT_TRUE(written.ends_with("---\n\n" + body)) << written;
    // The prompt showed the block read from the head of the file.
    EXPECT_NE(model_requests()[0].dump().find("Keep answers short"), std::string::npos);
}

// Both files are sent with the same tagged reply and must keep their exact text, while the turn
// itself still succeeds.
TEST_F(DocumentChatTest, MemoryTagsNeverWriteWhereTheyMustNot)
{
    const std::string tagged = "Fine.\n[CONSTRAINT: Use British spelling]";
    // Scripted once for both cases, since the last reply goes on answering further requests.
    script({text_reply(tagged)});
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string text;
    };
    // The workspace folder is the one root in the settings, so a sibling of it lies outside every
    // root.
    std::filesystem::create_directories(home / "elsewhere");
    const Case cases[] = {
        {"no front matter", workspace / "plain.md", "# Plain\n\nNo front matter here.\n"},
        {"outside every root, never opened", home / "elsewhere" / "other.md",
         "---\nid: doc-1\ntitle: Other\n---\n\nText.\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::ofstream(each.file) << each.text;
        auto args = message("Use British spelling from now on.");
        args["filePath"] = each.file.string();
        auto answer = chat(args);
        ASSERT_TRUE(answer.ok) << answer.refusal();
        // Stripping the tags doesn't depend on writing them: the user sees clean text even when
        // nothing is stored.
        EXPECT_EQ(answer.value["content"], "Fine.");
        EXPECT_FALSE(answer.value.contains("memory_changes"));
        EXPECT_EQ(ostrel::testing::read_text(each.file), each.text);
    }
}

} // namespace
} // namespace ostrel::chat_turn
