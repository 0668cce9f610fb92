// A chat turn through chat_document_with_tools against the scripted cloud model: the tools it
// runs, how each ending fills the answer, the refusal of a tool the turn did not offer, and Stop.

#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "chat_turn/document_chat_fixture.hpp"
#include "indexing/indexing_switch.hpp"
#include "support/tiny_model.hpp"

namespace ostrel::chat_turn {
namespace {

// The tool results in the last message of a request.
std::vector<ordered_json> tool_results(const ordered_json& request)
{
    // Looks at the last message alone, since earlier ones repeat the history. Blocks of other
    // types, or without a type, are skipped.
    std::vector<ordered_json> results;
    for (const auto& block : request["messages"].back()["content"])
        if (block.value("type", "") == "tool_result")
            results.push_back(block);
    return results;
}

// Follows the full loop: the first reply asks for a search, the tool runs locally, and its result
// goes out in the second request, which gets the final text.
TEST_F(DocumentChatTest, ReadsTheDocumentWithToolsThenAnswers)
{
    script({tool_reply("search_document", {{"query", "notice"}}), text_reply("The notice period is 30 days.")});
    auto answer = chat(message("How long is the notice period?"));
    ASSERT_TRUE(answer.ok) << answer.refusal();

    const auto& result = answer.value;
    EXPECT_EQ(result["content"], "The notice period is 30 days.");
    EXPECT_EQ(result["status"], "complete");
    EXPECT_EQ(result["model"], "claude-test");
    ASSERT_EQ(result["tool_calls"].size(), 1u);
    EXPECT_EQ(result["tool_calls"][0]["tool_name"], "search_document");
    EXPECT_EQ(result["tool_calls"][0]["is_error"], false);
    const std::string output = result["tool_calls"][0]["output"];
    // The document's text is wrapped in these tags on its way to the model, so both ends are
    // checked, not just the match inside.
    EXPECT_TRUE(output.starts_with("<document_excerpt>\n")) << output;
    EXPECT_TRUE(output.ends_with("\n</document_excerpt>")) << output;
    EXPECT_NE(output.find("30 days"), std::string::npos) << output;
    // An ordinary turn leaves these members out altogether; testing them for false or 0 would miss
    // that.
    EXPECT_FALSE(result.contains("cancelled"));
    EXPECT_FALSE(result.contains("empty_retries"));

    const auto requests = model_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0]["tools"].empty());
    // The first request can't hold a result yet. The id "call-1" checked below is the default of
    // tool_reply().
    const auto results = tool_results(requests[1]);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["tool_use_id"], "call-1");
    EXPECT_EQ(cost_rows(), 2) << "one row per model reply";
}

// Runs one turn per ending with the same question. The replies alone decide how it ends, and the
// exact user-facing text is part of what is checked.
TEST_F(DocumentChatTest, EachEndingFillsTheAnswer)
{
    // Sent with status 400 below. The code member marks it as a context overflow, as opposed to
    // the plain error body of the 503 case.
    const ordered_json overflow = {{"code", "exceed_context_size_error"}, {"error", "prompt too long"}};
    // Thinking without a text block counts as an empty reply, even though the model ended
    // normally.
    const ordered_json only_thinking = {{"content", {{{"type", "thinking"}, {"thinking", "hm"}}}},
                                        {"model", "claude-test"},
                                        {"stop_reason", "end_turn"}};
    const ordered_json choice = {{"prompts",
                                  {{{"id", "p1"},
                                    {"type", "choice"},
                                    {"question", "Which clause?"},
                                    {"options", {{{"label", "A"}, {"value", "a"}}, {{"label", "B"}, {"value", "b"}}}}}}}};
    struct Case {
        const char* name;
        std::vector<fakes::ScriptedReply> replies;
        std::string status;
        std::string content;
    };
    auto json = [](const ordered_json& body, int status = 200) { return fakes::ScriptedReply::json(status, body); };
    // The last reply of a list answers all further requests, so a single entry means a model that
    // keeps doing the same thing: always empty, always failing, or always calling a tool.
    const std::vector<Case> cases = {
        {"refused", {json(text_reply("no", "refusal"))}, "error",
         "The cloud model declined to answer this request. Try rephrasing it, or use the local model."},
        {"empty twice", {json(only_thinking)}, "error",
         "Model returned an empty response. Try rephrasing your question or switching to a different model."},
        {"cut answer retried, then kept when the retry fails",
         {json(text_reply("Partial answer", "max_tokens")), json({{"error", "busy"}}, 503)}, "complete",
         "Partial answer\n\n_The answer was cut off at the length limit. Ask to continue, or narrow the question._"},
        {"context overflow after the eviction", {json(tool_reply("get_outline", ordered_json::object())), json(overflow, 400)},
         "error",
         "This part of the document is too large for the current model's context window. Try asking about a smaller "
         "section, increase the Context Window in Settings → AI, or switch to a model with a larger window."},
        {"failing tools", {json(tool_reply("search_document", {{"query", 5}}))}, "error",
         "I encountered repeated tool errors and cannot complete this operation. The model may not support the "
         "required tool calling capabilities. Try a different model or rephrase your request without document edits."},
        {"budget spent", {json(tool_reply("get_outline", ordered_json::object()))}, "complete",
         "I gathered information from the document but couldn't complete a full answer within the tool-call limit. "
         "Try asking about a specific section."},
        {"waiting for the user", {json(tool_reply("prompt_user", choice))}, "waiting_for_user", "Done."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Replaces the script of the previous case, whose last reply would otherwise go on
        // answering.
        script_replies(each.replies);
        // The fake counts over the whole test, so the turn's own number is the difference.
        const std::size_t before = cloud.request_count();
        auto answer = chat(message("What does clause 2 say?"));
        ASSERT_TRUE(answer.ok) << answer.refusal();
        EXPECT_EQ(answer.value["status"], each.status);
        EXPECT_EQ(answer.value["content"], each.content);
        const std::size_t requests = cloud.request_count() - before;
        if (std::string(each.name) == "empty twice") {
            // Two empty replies make one retry: the first is asked again, the second ends the turn
            // with the error.
            EXPECT_EQ(answer.value["empty_retries"], 1);
        }
        if (std::string(each.name) == "budget spent") {
            // The outline call succeeds every time, so the limit is what ends this turn: 10 + 1 =
            // 11 requests.
            EXPECT_EQ(requests, 11u) << "ten ordinary requests and the tool-less one";
            EXPECT_FALSE(model_requests().back()["tools"].empty()) << "the cloud's last request keeps its tools";
        }
        if (std::string(each.name) == "failing tools") {
            // The query is the number 5 where a string is needed, so the call fails validation
            // before the tool runs. The third such failure in a row ends the turn, long before the
            // limit of ten.
            EXPECT_EQ(requests, 3u);
            EXPECT_TRUE(answer.value["tool_calls"][0]["output"].get<std::string>().starts_with(
                "Invalid input for 'search_document'. Errors:\n- /query: "));
        }
        if (std::string(each.name) == "waiting for the user") {
            // The pending data carries the question to the interface behind this prefix. The turn
            // ends after the call, without waiting for the user's choice.
            EXPECT_TRUE(answer.value["pending_data"].get<std::string>().starts_with("CHOICE_RESULT:"));
        }
    }
}

// A model can name a tool it wasn't given. The call has to come back to it as an error result, so
// that it can still answer, and the turn as a whole succeeds.
TEST_F(DocumentChatTest, AToolTheTurnDidNotOfferIsRefusedAndNeverRun)
{
    // Semantic search needs the index and an embedding model, which this data folder lacks.
    script({tool_reply("semantic_search", {{"query", "notice"}, {"scope", "all"}}), text_reply("Sorry.")});
    auto answer = chat(message("Search everything"));
    ASSERT_TRUE(answer.ok) << answer.refusal();
    ASSERT_EQ(answer.value["tool_calls"].size(), 1u);
    // The refused call is listed like one that ran, with the error flag set and the refusal as its
    // output.
    const auto& call = answer.value["tool_calls"][0];
    EXPECT_EQ(call["is_error"], true);
    EXPECT_NE(call["output"].get<std::string>().find("'semantic_search' is not available"), std::string::npos);
    const auto requests = model_requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto results = tool_results(requests[1]);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["is_error"], true);
    // Confirms the premise: the tool was missing from the first request's list, so the refusal
    // isn't about a tool that was offered and failed.
    for (const auto& tool : requests[0]["tools"])
        EXPECT_NE(tool["name"], "semantic_search");
}

// The peak of the process's resident memory, in bytes.
std::int64_t peak_resident_bytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kibibytes, hence the factor. The value is a high-water mark that
    // never falls, so a difference of two readings shows growth beyond the earlier peak, not
    // current use.
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// Measures memory to prove that something isn't read: the answer would look the same either way,
// but loading the file would raise the process's peak by about 1 GiB.
TEST_F(DocumentChatTest, AnExternalDocumentsFileIsNotReadForEmbeddingOnOpen)
{
    // Embeddings ready: the switch on and the default embedding model installed.
    ASSERT_TRUE(store_indexing_enabled(*db, true));
    ::ostrel::testing::install_tiny_model(home / "data" / "models", {.id = "bge-m3", .role = "embedding"});
    // An external document (outside every root) of 1 GiB, sparse on disk: read whole, the turn
    // would hold all of it, though embedding on open takes editor-only documents alone. Only the
    // head of its front matter is read.
    std::filesystem::create_directories(home / "outside");
    const std::filesystem::path file = home / "outside" / "huge.md";
    std::ofstream(file) << "---\nid: doc_0123456789ab\n---\n# Huge\n";
    // 1 << 30 is 1,073,741,824 bytes. The shift is done in 64 bits to match the type of the memory
    // readings.
    constexpr std::int64_t kSize = std::int64_t{1} << 30;
    // Growing the file fills it with zeros after the short text, so the front matter at its head
    // stays readable.
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(kSize));
    // Taken after the set-up, so that what the fixture and the model installation used isn't
    // counted against the turn.
    const std::int64_t before = peak_resident_bytes();

    script({text_reply("It is large.")});
    auto args = message("What is this?");
    args["filePath"] = file.string();
    auto answer = chat(args);
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["content"], "It is large.");
    // A quarter is 268,435,456 bytes: ample room for what a turn normally needs, yet far below the
    // size of the file.
    EXPECT_LT(peak_resident_bytes() - before, kSize / 4) << "the turn held the external file";
}

// Stops a turn while the fake is holding back its reply, once with a tool call pending and once
// with a final answer, and expects the same empty, cancelled result for both.
TEST_F(DocumentChatTest, StopEndsTheRunningModelCallAndNothingItAsksForRuns)
{
    struct Case {
        const char* name;
        ordered_json slow_reply;
    };
    const Case cases[] = {
        // The edit it asks for must not run, nor its change come back.
        {"a slow tool-use reply",
         tool_reply("edit_document",
                    {{"operations", {{{"action", "replace"}, {"find", "30 days"}, {"replace", "60 days"}}}}})},
        // The late answer must not end the turn as "complete".
        {"a slow final answer", text_reply("The notice period is 30 days.")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::size_t before = cloud.request_count();
        auto slow = fakes::ScriptedReply::json(200, each.slow_reply);
        // Three times as long as the 20-second wait below, so the reply can't arrive before the
        // Stop is sent.
        slow.delay = std::chrono::seconds(60); // ended early by the Stop, or when the fake stops
        script_replies({slow, fakes::ScriptedReply::json(200, text_reply("never read"))});
        auto running = std::async(std::launch::async, [&] { return chat(message("Change the notice period")); });
        // The request's arrival proves that the model call is under way. Without this wait the
        // Stop could come before there was a call to end.
        ASSERT_TRUE(cloud.wait_for_requests(before + 1, std::chrono::seconds(20)));
        auto cancelled = testing::dispatch_and_wait(*dispatcher, "cancel_chat", {{"documentId", "doc-1"}});
        EXPECT_TRUE(cancelled.ok) << cancelled.refusal();
        // Returns soon after the Stop although the reply is due in 60 seconds; a Stop that didn't
        // reach the transfer would hold the test here.
        auto answer = running.get();
        ASSERT_TRUE(answer.ok) << answer.refusal();
        EXPECT_EQ(answer.value["status"], "cancelled") << answer.value.dump();
        EXPECT_EQ(answer.value["cancelled"], true);
        EXPECT_EQ(answer.value["content"], "");
        EXPECT_TRUE(answer.value["tool_calls"].empty()) << answer.value.dump();
        EXPECT_TRUE(answer.value["mutations"].empty()) << answer.value.dump();
        // The second scripted reply exists to be left alone: a turn that went on after the Stop
        // would fetch it and raise the count.
        EXPECT_EQ(cloud.request_count(), before + 1) << "no request follows the stopped one";
        EXPECT_EQ(cost_rows(), 0) << "a stopped call has no usage to log";
        // The finished turn has to take its entry out of the registry, or entries for the same
        // document would pile up from one turn to the next.
        EXPECT_EQ(app->services().try_get<CancelRegistry>()->registration_count("doc-1"), 0u);
    }
}

// Covers the narrow case the previous test can't reach: the reply isn't delayed, so it races with
// the Stop.
TEST_F(DocumentChatTest, AReplyThatComesWithTheStopIsDropped)
{
    // Stop is pressed as the model's request arrives, so its reply (a tool call) may be read in
    // full before the transfer sees the Stop: either way the tool never runs.
    std::atomic<bool> stopped{false};
    cloud.on_request([&](const fakes::RecordedRequest&) {
        // exchange() returns the old value, so the first request alone triggers the Stop. It goes
        // straight to the registry, not through the cancel command, to land as close to the reply
        // as possible.
        if (!stopped.exchange(true))
            app->services().try_get<CancelRegistry>()->request_cancellation("doc-1");
    });
    script({tool_reply("get_outline", ordered_json::object()), text_reply("never read")});
    auto answer = chat(message("Outline please"));
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(answer.value["status"], "cancelled") << answer.value.dump();
    EXPECT_TRUE(answer.value["tool_calls"].empty()) << answer.value.dump();
    // A second request would carry the outline's result, so a count of one shows that the turn
    // didn't continue.
    EXPECT_EQ(cloud.request_count(), 1u);
}

// Each set of arguments breaks one condition and has to be refused with its own message before a
// model request is made.
TEST_F(DocumentChatTest, RefusalsOfTheCommand)
{
    auto no_title = message("Hi");
    no_title.erase("documentTitle");
    EXPECT_EQ(chat(no_title).refusal(), "Document not found and no title provided");
    auto no_token = message("Hi");
    no_token.erase("authToken");
    EXPECT_EQ(chat(no_token).refusal(), "Cloud mode requires authentication token");
    auto own_file = message("Hi");
    // Points the turn at the app's own database file, which must not be readable as a document
    // through this command.
    own_file["filePath"] = config->database_path().string();
    EXPECT_EQ(chat(own_file).refusal(), std::string(kReadRefusal));
    EXPECT_EQ(cloud.request_count(), 0u);
    // A refusal mustn't leave a registration for the document behind, just as a finished turn
    // doesn't.
    EXPECT_EQ(app->services().try_get<CancelRegistry>()->registration_count("doc-1"), 0u);
}

} // namespace
} // namespace ostrel::chat_turn
