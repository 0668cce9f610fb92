// The local provider against the build's llama-server on the tiny random-weight model: every
// grammar of the converter's golden table is accepted and constrains the answer, a structured
// completion parses as JSON of its schema on both constraint routes and says it ended, a chat with
// tools cut at its token limit is served and read as cut, a free-text answer says whether it
// ended or was cut, and the engine is in use for the whole call. Then model choice, capabilities and the
// provider factory.

#include "providers/local/llama_server_engine.hpp"

#include <algorithm>
#include <fstream>
#include <future>
#include <stop_token>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "engine/engine_fixture.hpp"
#include "support/server_activity.hpp"
#include "net/remote_origins.hpp"
#include "runtime/main_loop.hpp"
#include "providers/cloud_proxy.hpp"
#include "providers/grammar/grammar_golden.hpp"
#include "providers/local/llama_reply.hpp"
#include "providers/local/llama_request.hpp"
#include "providers/provider_factory.hpp"
#include "support/log_capture.hpp"
#include "tiny_chat_engine.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;
using ostrel::testing::TinyChatEngine;

// The schema is built to strain the conversion: a property name with a space, a length limit, an
// enum and a nested object. "required" lists the members in a different order from "properties",
// so the order of the answer tells which list was followed.
constexpr const char* kVerdictSchema = R"({"type": "object", "additionalProperties": false,
  "properties": {
    "due date": {"type": "string", "maxLength": 6},
    "ok": {"type": "boolean"},
    "light": {"enum": ["red", "green"]},
    "note": {"type": "object", "additionalProperties": false, "properties": {"by": {"type": "null"}}, "required": ["by"]}},
  "required": ["light", "due date", "ok", "note"]})";

// The answer's text as JSON of the verdict schema: its members in the order of "required".
void expect_verdict(const std::string& text)
{
    // Parsing without exceptions returns a discarded value on bad JSON, so a broken answer fails
    // with its text shown instead of ending the test by a throw.
    const auto value = ordered_json::parse(text, nullptr, false);
    ASSERT_FALSE(value.is_discarded()) << text;
    ASSERT_TRUE(value.is_object()) << text;
    std::vector<std::string> keys;
    for (const auto& member : value.items())
        keys.push_back(member.key());
    // ordered_json keeps the members as they came in the text; a sorting JSON type would hide a
    // wrong order.
    EXPECT_EQ(keys, (std::vector<std::string>{"light", "due date", "ok", "note"})) << text;
    EXPECT_TRUE(value["light"] == "red" || value["light"] == "green") << text;
    ASSERT_TRUE(value["due date"].is_string()) << text;
    // maxLength counts characters while size() counts bytes. A character takes up to 4 bytes in
    // UTF-8, so six of them may fill 24 bytes.
    EXPECT_LE(value["due date"].get<std::string>().size(), 6u * 4) << text;
    EXPECT_TRUE(value["ok"].is_boolean()) << text;
    EXPECT_EQ(value["note"], (ordered_json{{"by", nullptr}})) << text;
}

ordered_json verdict_format()
{
    return {{"type", "json_schema"}, {"json_schema", {{"name", "verdict"}, {"schema", ordered_json::parse(kVerdictSchema)}}}};
}

// Names no model, so the provider has to choose one itself; the tests with no model installed rely
// on that. Temperature 0 keeps the choice of tokens from being random.
CompletionRequest verdict_request()
{
    CompletionRequest request;
    request.messages = {ChatMessage{"user", "Give the verdict as JSON."}};
    request.options.max_tokens = 256;
    request.options.temperature = 0.0F;
    request.options.response_format = verdict_format();
    request.options.workload_kind = WorkloadKind::ShortTurn;
    return request;
}

// Runs the provider against a real server with "tiny-chat" installed. Tests set the engine's
// public fields, such as context or architecture, before the first load, and read its counters
// afterwards to see that the provider took and released its use of the engine.
class LocalProvider : public ostrel::testing::EngineTest {
protected:
    LocalProvider()
    {
        ostrel::testing::install_tiny_model(models_dir(), {.id = "tiny-chat", .role = "chat"});
        m_engine = std::make_shared<TinyChatEngine>(app(), models_dir());
    }

    std::shared_ptr<TinyChatEngine> m_engine;
};

// Requests go through post_chat_completion directly, not through the provider. Its resend without
// a constraint would turn a refused grammar into a success and hide the failure this test looks
// for.
TEST_F(LocalProvider, EveryGoldenGrammarIsAcceptedAndConstrainsTheAnswer)
{
    const auto running = m_engine->ensure_chat_model_loaded("tiny-chat", {});
    ASSERT_TRUE(running) << running.error().message();
    const auto endpoint = *m_engine->chat_server_endpoint();
    for (const auto& golden : testing::kGoldenGrammars) {
        SCOPED_TRACE(golden.name);
        // An unbounded grammar might let the random model write on without end, so it gets just 16
        // tokens and is checked for acceptance only. A bounded one gets 400, enough to finish, and
        // its answer must then be complete JSON.
        ordered_json body = {{"messages", {{{"role", "user"}, {"content", "JSON, please."}}}},
                             {"model", "tiny-chat"},
                             {"stream", false},
                             {"max_tokens", golden.bounded ? 400 : 16},
                             {"temperature", 0.0},
                             {"grammar", golden.grammar}};
        const auto reply = post_chat_completion(endpoint, body, 120, {});
        ASSERT_TRUE(reply) << reply.error().message();
        const auto answer = assemble_completion_reply(*reply, "tiny-chat");
        if (golden.bounded) {
            // A bounded grammar always ends before the token limit, so the answer is whole.
            const auto value = ordered_json::parse(answer.content, nullptr, false);
            EXPECT_FALSE(value.is_discarded()) << answer.content;
            EXPECT_EQ(answer.stop_reason, "end_turn");
        }
    }
}

TEST_F(LocalProvider, AStructuredCompletionParsesAsItsSchema)
{
    LlamaServerEngine provider(m_engine);
    const auto answer = provider.complete(verdict_request(), {});
    ASSERT_TRUE(answer) << answer.error().message();
    expect_verdict(answer->content);
    EXPECT_EQ(answer->stop_reason, "end_turn");
    EXPECT_EQ(answer->model, "tiny-chat");
    EXPECT_TRUE(answer->usage.has_value());
    // The request named no model, so this shows both that the installed one was chosen and that it
    // was loaded once.
    EXPECT_EQ(m_engine->loads(), (std::vector<std::string>{"tiny-chat"}));
    // The engine has to count as in use during the whole call, and the count must be back at 0
    // afterwards. A use left open here would show up as a count above 0.
    EXPECT_TRUE(m_engine->in_use_at_every_step());
    EXPECT_EQ(m_engine->uses_in_flight(), 0);

}

TEST_F(LocalProvider, TheJsonSchemaRouteWithItsOneResend)
{
    // The catalogue sends this architecture's structured output as a JSON Schema for the server to
    // convert. The server of the build refuses that on its chat endpoint ("Failed to initialize
    // samplers"): the completion then goes once more without the constraint.
    m_engine->architecture = "gpt-oss";
    LlamaServerEngine provider(m_engine);
    ostrel::testing::LogCapture log;
    // The resend is unconstrained, so the content is not checked against the schema; with random
    // weights it can be any text. What counts is that the call succeeds after the refusal.
    const auto answer = provider.complete(verdict_request(), {});
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_TRUE(log.contains("[llama] 'tiny-chat' failed under the requested output constraint"))
        << "the first request carried the schema, and the server refused it";
    EXPECT_TRUE(log.contains("retrying once without grammar. Error: local engine error 400 Bad Request: "));
    const auto lines = log.lines();
    // The log is counted, not just searched, because a second resend would write the same line
    // again and a search would not notice.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("failed under the requested output constraint") != std::string::npos;
                            }),
              1)
        << "one resend, no more";
    EXPECT_EQ(answer->model, "tiny-chat") << "the resend's answer is the call's";
}

TEST_F(LocalProvider, AChatWithToolsIsServedAndRead)
{
    LlamaServerEngine provider(m_engine);
    LLMChatRequest request;
    request.messages = {LLMChatMessage{"user", {TextBlock{"Look up the outline."}}}};
    request.tools = {ChatToolDefinition{"get_outline", "The document's headings.",
                                        {{"type", "object"}, {"properties", ordered_json::object()}}}};
    // One token: what the random model writes next would not parse as the template's tool-call
    // format, which the server then reports as its own error. So the answer is cut, and says so.
    request.options.max_tokens = 1;
    request.options.temperature = 0.0F;
    request.options.workload_kind = WorkloadKind::AgentTurn;
    ostrel::testing::LogCapture log;
    const auto answer = provider.chat(request, {});
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->model, "tiny-chat");
    EXPECT_EQ(answer->stop_reason, "max_tokens");
    EXPECT_TRUE(answer->usage.has_value());
    // The time-out in the log agrees with the agent-turn figures of the request tests: for a model
    // this small with a context of 1024, the share for size is far below a second, leaving the
    // fixed 120 s.
    EXPECT_TRUE(log.contains("[llama] chat() model='tiny-chat' ctx=1024 timeout=120s tools=1"));
    EXPECT_TRUE(m_engine->in_use_at_every_step());
    EXPECT_EQ(m_engine->uses_in_flight(), 0);
}

// The stop reason is what tells a caller whether the text is whole. The same pair of limits runs
// through complete() and chat(), so the two must report "end_turn" and "max_tokens" alike.
TEST_F(LocalProvider, AFreeTextAnswerSaysWhetherItEndedOrWasCut)
{
    // The twin model answers every prompt with the same short sentence and ends; a limit below
    // that sentence cuts it, on the completion road and on the chat road alike.
    ostrel::testing::install_tiny_model(models_dir(), {.id = "tiny-ending", .role = "chat", .ends_answers = true});
    LlamaServerEngine provider(m_engine);
    const std::string whole = ostrel::testing::kTinyEndingAnswer;
    struct Case {
        std::uint32_t max_tokens;
        std::string content;
        std::string stop_reason;
    };
    // 64 tokens leave room for the whole sentence; 2 tokens cut it after "The text".
    for (const Case& c : {Case{64, whole, "end_turn"}, Case{2, "The text", "max_tokens"}}) {
        SCOPED_TRACE(c.max_tokens);
        CompletionRequest completion;
        completion.messages = {ChatMessage{"user", "Rewrite this text: late"}};
        // The model has to be named, because the fixture has already installed "tiny-chat" beside
        // this one.
        completion.options.model = "tiny-ending";
        completion.options.max_tokens = c.max_tokens;
        completion.options.workload_kind = WorkloadKind::ShortTurn;
        const auto completed = provider.complete(completion, {});
        ASSERT_TRUE(completed) << completed.error().message();
        EXPECT_EQ(completed->content, c.content);
        EXPECT_EQ(completed->stop_reason, c.stop_reason);

        LLMChatRequest chat;
        chat.messages = {LLMChatMessage{"user", {TextBlock{"Say something."}}}};
        chat.options.model = "tiny-ending";
        chat.options.max_tokens = c.max_tokens;
        chat.options.workload_kind = WorkloadKind::AgentTurn;
        const auto chatted = provider.chat(chat, {});
        ASSERT_TRUE(chatted) << chatted.error().message();
        EXPECT_EQ(chatted->content, (std::vector<ContentBlock>{TextBlock{c.content}}));
        EXPECT_EQ(chatted->stop_reason, c.stop_reason);
    }
}

// Reads one of the server's metrics by name, unpacking the endpoint for the shared helper. The
// stop test treats a negative result as metrics that cannot be read.
double server_metric(const ChatServerEndpoint& endpoint, std::string_view name)
{
    return ostrel::testing::server_metric(endpoint.base_url, endpoint.api_key, name);
}

bool generating(const ChatServerEndpoint& endpoint)
{
    return ostrel::testing::server_generating(endpoint.base_url, endpoint.api_key);
}

// A stop has to work on both sides: the caller gets its error, and the server ceases to compute.
// The first is seen in the result of the call, the second in the server's own metrics, since a
// client that merely gave up waiting would look the same from here.
TEST_F(LocalProvider, AStoppedCallEndsAtOnceAndTheServerStopsGenerating)
{
    // Room for a long answer: the random model writes until its limit, which takes many seconds.
    constexpr std::uint32_t kLimit = 8000;
    // Set before the load, so that the server starts with it: the limit of 8000 tokens has to fit,
    // and 192 are left for the prompt.
    m_engine->context = 8192;
    LlamaServerEngine provider(m_engine);
    // Loading first keeps the model's start-up out of the measured calls and makes the endpoint
    // available for reading metrics.
    ASSERT_TRUE(provider.load_model("tiny-chat", {}));
    const auto endpoint = *m_engine->chat_server_endpoint();
    const double decoded_before = server_metric(endpoint, "n_decode_total");
    ASSERT_GE(decoded_before, 0) << "the server's metrics cannot be read";

    struct Case {
        const char* name;
        bool chat;
    };
    for (const Case each : {Case{"completion", false}, Case{"chat", true}}) {
        SCOPED_TRACE(each.name);
        // The metric is a running total of the server, so each case takes its own starting value;
        // otherwise the chat would be charged with the completion's work.
        const double decoded_start = server_metric(endpoint, "n_decode_total");
        // Must be declared before the future. The task uses it by reference, and when an ASSERT
        // leaves the loop early, the destructor of a future from std::async waits for the task;
        // the source is destroyed only after that.
        std::stop_source stop;
        // The call blocks until its answer, so it runs on a thread of its own while this one
        // watches the server and requests the stop.
        auto call = std::async(std::launch::async, [&]() -> Result<void> {
            if (each.chat) {
                LLMChatRequest request;
                request.messages = {LLMChatMessage{"user", {TextBlock{"Write a long story."}}}};
                request.options.max_tokens = kLimit;
                request.options.workload_kind = WorkloadKind::AgentTurn;
                OSTREL_TRY(provider.chat(request, stop.get_token()));
                return ok();
            }
            CompletionRequest request;
            request.messages = {ChatMessage{"user", "Write a long story."}};
            request.options.max_tokens = kLimit;
            request.options.workload_kind = WorkloadKind::ShortTurn;
            OSTREL_TRY(provider.complete(request, stop.get_token()));
            return ok();
        });
        // Stopping earlier could end the call before the server had begun, and the test would then
        // pass without any generation to interrupt.
        ASSERT_TRUE(eventually([&] { return generating(endpoint); }, std::chrono::seconds(60)))
            << "the server never started the answer";
        stop.request_stop();
        const auto answer = call.get();
        ASSERT_FALSE(answer) << "the call ran to its end";
        EXPECT_NE(answer.error().message().find("was stopped"), std::string::npos) << answer.error().message();

        // The server notices the closed connection and ends the answer long before its limit. It
        // looks for it only while no other request wakes it, so it is asked seldom.
        EXPECT_TRUE(ostrel::testing::server_goes_idle(endpoint.base_url, endpoint.api_key))
            << "the server is still generating";
        // The limit of 8000 gives a bound of 4000, generous enough for the time the server takes
        // to notice and still well short of an answer written to its end.
        EXPECT_LT(server_metric(endpoint, "n_decode_total") - decoded_start, kLimit / 2)
            << "the server generated on after the Stop";
        EXPECT_EQ(m_engine->uses_in_flight(), 0);
    }
}

// A model can load and its server be gone by the time the request is sent. Both calls must then
// report it in the same words, and the count of uses must return to 0 on this error path too.
TEST_F(LocalProvider, NoServerAtSendTime)
{
    LlamaServerEngine provider(m_engine);
    ASSERT_TRUE(provider.load_model("tiny-chat", {}));
    m_engine->server_gone = true;
    const char* expected = "The local AI engine is not running. Open Settings → Models to load a model.";
    const auto completion = provider.complete(verdict_request(), {});
    ASSERT_FALSE(completion);
    EXPECT_EQ(completion.error().message(), expected);
    LLMChatRequest request;
    request.messages = {LLMChatMessage{"user", {TextBlock{"Hi"}}}};
    const auto chat = provider.chat(request, {});
    ASSERT_FALSE(chat);
    EXPECT_EQ(chat.error().message(), expected);
    EXPECT_EQ(m_engine->uses_in_flight(), 0);
}

// The order of choice is: the preferred model if installed, then the running one, then the default
// if installed, then the first installed.
TEST(LocalModelChoice, ResolvePreferredChatModel)
{
    ostrel::testing::LogCapture log;
    using Ids = std::vector<std::string>;
    struct Case {
        std::optional<std::string> preferred, running;
        Ids installed;
        std::string default_model;
        std::optional<std::string> expected;
    };
    // The second row falls from the missing "a" to the running "b", although "b" is not in the
    // installed list: a running model is taken without that check. In the fifth row the default
    // "x" is not installed, so the first entry "c" is chosen. With nothing installed or running,
    // the default is not returned either.
    const Case cases[] = {
        {"a", std::nullopt, {"b", "a"}, "b", "a"},
        {"a", "b", {"c"}, "c", "b"},
        {std::nullopt, "gone", {"c"}, "c", "gone"},
        {std::nullopt, std::nullopt, {"c", "d"}, "d", "d"},
        {std::nullopt, std::nullopt, {"c", "d"}, "x", "c"},
        {std::nullopt, std::nullopt, {}, "d", std::nullopt},
        {"a", std::nullopt, {}, "d", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_preferred_chat_model(c.preferred, c.running, c.installed, c.default_model), c.expected);
    EXPECT_TRUE(log.contains(
        "ostrel_lib::engine::chat_model_choice: preferred chat model 'a' is not installed — falling back"));
}

// The models folder of the provider's tests without a server: metadata beside empty GGUF files.
class LocalModelFolder : public ::testing::Test {
protected:
    LocalModelFolder()
        : m_app(std::make_unique<QueueMainLoop>(),
                AppPaths{m_home / "data", m_home / "config", ""}, {}, m_home.path()),
          m_engine(std::make_shared<TinyChatEngine>(m_app, m_home / "models"))
    {
    }

    // Installs a model and then rewrites its metadata, because the tests need a supports_tools
    // value of their own. supports_thinking is set to true for all models installed here.
    void install(const std::string& id, const std::string& role, bool supports_tools)
    {
        const auto gguf = ostrel::testing::install_tiny_model(m_home / "models", {.id = id, .role = role});
        const auto sidecar = gguf.parent_path() / "F16.json";
        // The stream is a temporary and closes at the end of this statement, before the same file
        // is opened again for writing and truncated. Joining the read and the write would risk
        // emptying the file before it is parsed.
        auto metadata = ordered_json::parse(std::ifstream(sidecar));
        metadata["supports_tools"] = supports_tools;
        metadata["supports_thinking"] = true;
        std::ofstream(sidecar, std::ios::trunc) << metadata.dump();
    }

    // The order of these members matters. The constructor derives the app's paths from m_home and
    // hands m_app to the engine, and members are built in the order declared and destroyed in
    // reverse, so the folder outlives both.
    ostrel::testing::TempDir m_home;
    App m_app;
    std::shared_ptr<TinyChatEngine> m_engine;
};

// Three failures before any server runs, each with its own message: nothing installed, a named
// model that is missing, and no models folder to look in.
TEST_F(LocalModelFolder, ChoiceWithoutAModelNamed)
{
    LlamaServerEngine provider(m_engine);
    auto request = verdict_request();
    auto answer = provider.complete(request, {});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "no chat model is downloaded — open Settings → Models to download one");

    // A named model that is not installed: the load's own error, no other model tried.
    install("c", "chat", true);
    request.options.model = "missing";
    answer = provider.complete(request, {});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "chat model 'missing' is not installed");
    // The list records the attempt even though the load failed. It has a single entry, so the
    // first call, which found no model to choose, never reached a load, and "c" was not tried in
    // place of "missing".
    EXPECT_EQ(m_engine->loads(), (std::vector<std::string>{"missing"}));

    m_engine->no_models_dir = true;
    // Without a name the provider must look through the installed models again, which now fails
    // because the folder cannot be found.
    request.options.model.reset();
    answer = provider.complete(request, {});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "Failed to get app_data_dir: no home");
    EXPECT_EQ(m_engine->uses_in_flight(), 0);
}

// Tool support is denied only for an installed chat model whose metadata says so.
TEST_F(LocalModelFolder, ToolSupportListingAndCapabilities)
{
    install("chatty", "chat", true);
    install("plain", "chat", false);
    install("embedder", "embedding", false);
    LlamaServerEngine provider(m_engine);
    EXPECT_TRUE(provider.supports_tools("chatty", {}));
    EXPECT_FALSE(provider.supports_tools("plain", {}));
    // The embedder's metadata says false, yet the answer is true, since it is not a chat model. An
    // unknown id and an unreachable models folder also give true: not knowing does not switch
    // tools off.
    EXPECT_TRUE(provider.supports_tools("embedder", {}));
    EXPECT_TRUE(provider.supports_tools("not-installed", {}));
    m_engine->no_models_dir = true;
    EXPECT_TRUE(provider.supports_tools("plain", {}));
    // Put back before the listing, which needs the folder.
    m_engine->no_models_dir = false;

    auto listed = provider.list_models();
    ASSERT_TRUE(listed) << listed.error().message();
    auto entries = std::move(*listed);
    // Sorted so that the test does not depend on the order of the listing.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // Three models are installed, but the embedding model is not listed.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "chatty");
    const auto json = to_json(entries[0]);
    // The size is taken from the entry itself, as the test has no fixed figure for it; the other
    // values are spelled out. Comparing dumps fixes the member order too, and the float 0.002F has
    // to be widened as in the entry to print alike.
    EXPECT_EQ(json.dump(), ordered_json({{"id", "chatty"},
                                         {"display_name", "Tiny chatty"},
                                         {"quant", "F16"},
                                         {"size_bytes", entries[0].size_bytes},
                                         {"context_length", 8192},
                                         {"param_billions", static_cast<double>(0.002F)},
                                         {"downloaded", true},
                                         {"path", (m_home / "models" / "chatty" / "F16.gguf").string()}})
                               .dump());

    // Listing models does not load one, so there are still no capabilities to report.
    const auto none = provider.loaded_model_capabilities();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "no chat model loaded");
}

TEST_F(LocalProvider, CapabilitiesOfTheRunningModel)
{
    LlamaServerEngine provider(m_engine);
    ASSERT_TRUE(provider.load_model("tiny-chat", {}));
    const auto capabilities = provider.loaded_model_capabilities();
    ASSERT_TRUE(capabilities) << capabilities.error().message();
    // The context the server enforces, not the model's maximum of 8192.
    EXPECT_EQ(*capabilities, (LoadedModelCapabilities{false, false, 1024}));
    EXPECT_EQ(provider.running_model()->model_id, "tiny-chat");

    // The server keeps running while the model's folder is deleted. The capabilities need the
    // model's files as well as the running server, so this has to be an error and not a partly
    // filled answer.
    std::filesystem::remove_all(models_dir() / "tiny-chat");
    const auto gone = provider.loaded_model_capabilities();
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "loaded model 'tiny-chat' not found on disk");

    // Embeddings are refused by this provider even with a model running.
    const auto embedded = provider.embed({{"text"}, std::nullopt}, {});
    ASSERT_FALSE(embedded);
    EXPECT_EQ(embedded.error().message(), "LlamaServerEngine does not serve embeddings; use the embedding sidecar");
    EXPECT_EQ(provider.name(), "llamacpp");
    EXPECT_FALSE(provider.default_model().empty());
}

// The steps build on each other: the missing engine must be tested before the services are
// registered below, because later calls find them in the same app.
TEST_F(LocalModelFolder, ProviderFactory)
{
    // An empty token counts as no token.
    for (const auto& token : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto refused = create_provider(ProviderType::Cloud, token, nullptr, m_app);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "Cloud mode requires authentication token");
    }
    // The local engine is registered at start-up; without it there is no local provider.
    const auto missing = create_provider(ProviderType::Local, std::nullopt, nullptr, m_app);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "The local AI engine is not available in this build.");

    m_app.services().manage(std::make_shared<net::RemoteOrigins>(net::RemoteOrigins{"http://127.0.0.1:9"}));
    // Handed over as the LocalChatEngine interface, the type the provider is built on, and not as
    // the test's own class.
    m_app.services().manage(std::static_pointer_cast<LocalChatEngine>(m_engine));
    const auto cloud = create_provider(ProviderType::Cloud, "token", nullptr, m_app);
    ASSERT_TRUE(cloud) << cloud.error().message();
    EXPECT_EQ((*cloud)->name(), "cloud");
    // The cast to a reference throws if the factory made another type. The URL must be the
    // registered origin; creating the provider is all that happens here, and no request is sent to
    // it.
    EXPECT_EQ(dynamic_cast<CloudProxy&>(**cloud).base_url(), "http://127.0.0.1:9");

    // A token is no obstacle for the local provider, and the null database means that there are no
    // stored settings to apply, hence the count of 0 below.
    const auto local = create_provider(ProviderType::Local, "ignored", nullptr, m_app);
    ASSERT_TRUE(local) << local.error().message();
    EXPECT_EQ((*local)->name(), "llamacpp");
    EXPECT_EQ(m_engine->settings_applied(), 0);

    auto db = open_database(m_home / "ostrel.db");
    ASSERT_TRUE(db) << db.error().message();
    // The same call with an open database applies the settings to the engine, exactly once. The
    // provider itself is dropped at the end of the statement; the effect is read from the engine,
    // which the test shares.
    ASSERT_TRUE(create_provider(ProviderType::Local, std::nullopt, db->get(), m_app));
    EXPECT_EQ(m_engine->settings_applied(), 1);
}

} // namespace
} // namespace ostrel::providers
