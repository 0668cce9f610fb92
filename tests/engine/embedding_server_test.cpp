// The embedding engine with the build's llama-server on the tiny model: lazy start, reuse, a
// switch of model, a dead server replaced, batches of 32 in input order, prefixes, the memory
// refusal; and the reading of a reply whose entries do not match the inputs.

#include "engine/embedding_server.hpp"

#include <cmath>

#include "engine_fixture.hpp"
#include "platform/process_table.hpp"
#include "support/log_capture.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::EngineTest;
using ostrel::testing::TinyModelInstall;

// Compares direction only, so the length of the vectors does not matter. Sums run in double, which
// keeps rounding well below the 0.999 limits used here. The loop stops at the shorter vector. An
// empty or all-zero vector gives 0/0, a NaN, and then the greater-than and the less-than checks
// both fail instead of passing by accident.
float cosine(const EmbeddingVector& a, const EmbeddingVector& b)
{
    double dot = 0, norm_a = 0, norm_b = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        dot += double(a[i]) * b[i];
        norm_a += double(a[i]) * a[i];
        norm_b += double(b[i]) * b[i];
    }
    return static_cast<float>(dot / std::sqrt(norm_a * norm_b));
}

class EmbeddingEngineTest : public EngineTest {
protected:
    // The same handle goes to the App's services, where the providers find the engine, and back to
    // the test, which reads `running_pid` and calls `stop` on it. A test can pass its own memory
    // query to set the figures that the load check sees.
    std::shared_ptr<EmbeddingEngineHandle> register_engine(platform::SystemMemoryQuery memory = platform::read_system_memory)
    {
        auto handle = std::make_shared<EmbeddingEngineHandle>(app(), std::move(memory));
        app().services().manage(handle);
        return handle;
    }

    // A refusal is recorded as a test failure and comes back as nullptr, so callers check the
    // pointer with ASSERT_TRUE before using it. Tests that expect a refusal call
    // `local_embedder_for_model` directly.
    std::unique_ptr<EmbeddingProvider> provider(std::string_view name)
    {
        auto built = local_embedder_for_model(app(), name);
        EXPECT_TRUE(built) << (built ? "" : built.error().message());
        return built ? std::move(*built) : nullptr;
    }
};

TEST_F(EmbeddingEngineTest, EmbedsManyTextsInInputOrderThroughOneLazilyStartedServer)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-embed"});
    auto engine = register_engine();
    auto embedder = provider("tiny-embed");
    ASSERT_TRUE(embedder);
    EXPECT_EQ(engine->running_pid(), std::nullopt) << "building the provider starts nothing";

    std::vector<std::string> texts;
    // With batches of 32, 70 texts make two full batches and a rest of 6: indices 0 to 31, 32 to
    // 63 and 64 to 69. Even and odd texts differ in topic as well as number, so neighbours get
    // clearly different vectors.
    for (int i = 0; i < 70; ++i)
        texts.push_back("note number " + std::to_string(i) + (i % 2 ? " about rivers" : " about mountains and snow"));
    // The capture has to exist before the first embedding call, because that call starts the
    // server and writes the lines checked below.
    ostrel::testing::LogCapture log;
    auto vectors = embedder->embed_texts(texts);
    ASSERT_TRUE(vectors) << vectors.error().message();
    ASSERT_EQ(vectors->size(), texts.size());
    // Kept as a copy: it is compared after the later calls, and it still names the process once
    // the engine has forgotten it.
    auto pid = engine->running_pid();
    ASSERT_TRUE(pid);
    EXPECT_TRUE(log.contains("[embed-engine] loaded embedding model 'tiny-embed' (pooling mean)"));
    EXPECT_TRUE(log.contains("[embed-engine] spawning sidecar on port "));
    EXPECT_TRUE(log.contains("--embeddings --pooling mean -c 8192 --device none --batch-size 8192 --ubatch-size 8192 "
                             "--parallel 1 --cache-ram 0 --host 127.0.0.1 --port "));

    // Each vector is the one of its own text: embedded alone, every text gives its batch vector back.
    for (std::size_t text_idx : {0U, 31U, 32U, 33U, 64U, 69U}) {
        // The chosen indices sit at the batch edges: first and last of batch one, the first two of
        // batch two, the first of batch three and the last text of all. A mix-up between or inside
        // batches would show there.
        auto alone = embedder->embed_texts({texts[text_idx]});
        ASSERT_TRUE(alone) << alone.error().message();
        EXPECT_GT(cosine((*alone)[0], (*vectors)[text_idx]), 0.999F) << text_idx;
        // Flipping the lowest bit gives the neighbour with the other topic: 0 and 1, 31 and 30, 69
        // and 68. It stays in range because the number of texts is even. Without this check, a
        // server that gave the same vector for every text would pass the line above.
        EXPECT_LT(cosine((*vectors)[text_idx ^ 1], (*vectors)[text_idx]), 0.999F) << text_idx;
    }
    EXPECT_EQ(engine->running_pid(), pid) << "the running server is reused";

    // An empty list needs no request and gives no vector.
    auto none = embedder->embed_texts({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(embedder->probe());

    engine->stop();
    EXPECT_EQ(engine->running_pid(), std::nullopt);
    // The engine drops its pid at once, but the process may stay in the process table a little
    // longer, so this part is polled.
    EXPECT_TRUE(eventually([&] { return !platform::read_process(*pid); }));
}

TEST_F(EmbeddingEngineTest, PrefixesGoDirectlyInFrontOfTheTexts)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "plain"});
    // Differs from "plain" in its prefixes; mean pooling is also what the first test's log shows
    // for an install that names none. Equal text should therefore give equal vectors from both.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "prefixed",
                                                                        .pooling = "mean",
                                                                        .query_prefix = "search_query: ",
                                                                        .document_prefix = "search_document: "});
    // The returned handle is not needed here; registering the engine is what lets the providers
    // work.
    register_engine();
    auto plain = provider("plain");
    auto prefixed = provider("prefixed");
    ASSERT_TRUE(plain && prefixed);

    // The list call puts the document prefix in front, the single-text call the query prefix. Both
    // prefixes bring their own trailing space, so the server should see "search_document: alpine
    // lakes" with nothing added between, which is the text written out by hand below.
    auto document = prefixed->embed_texts({"alpine lakes"});
    auto query = prefixed->embed_text("alpine lakes");
    auto by_hand_document = plain->embed_texts({"search_document: alpine lakes"});
    auto by_hand_query = plain->embed_texts({"search_query: alpine lakes"});
    ASSERT_TRUE(document && query && by_hand_document && by_hand_query);
    EXPECT_GT(cosine((*document)[0], (*by_hand_document)[0]), 0.999F);
    EXPECT_GT(cosine(*query, (*by_hand_query)[0]), 0.999F);
    // The same words under the two prefixes must differ, or the two checks above could pass with a
    // model that ignores the prefix.
    EXPECT_LT(cosine(*query, (*document)[0]), 0.999F);
}

TEST_F(EmbeddingEngineTest, ASwitchOfModelOrADeadServerStartsANewOne)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "a"});
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "b"});
    auto engine = register_engine();
    auto a = provider("a");
    auto b = provider("b");
    ASSERT_TRUE(a && b);

    ASSERT_TRUE(a->embed_text("x"));
    // Reading through the optional is valid because the embedding call just succeeded, so a server
    // is running.
    auto first = *engine->running_pid();
    ASSERT_TRUE(b->embed_text("x"));
    auto second = *engine->running_pid();
    EXPECT_NE(first, second);
    EXPECT_TRUE(eventually([&] { return !platform::read_process(first); })) << "the server of a was not stopped";

    // The server dies; the next request notices and starts a new one without an error.
    ASSERT_EQ(::kill(second, SIGKILL), 0);
    // Waits until the engine itself has seen the end. Otherwise the next request could still reach
    // for the dying server, and the test would depend on timing.
    ASSERT_TRUE(eventually([&] { return engine->running_pid() == std::nullopt; })) << "the end was not seen";
    auto again = b->embed_text("x");
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_NE(*engine->running_pid(), second);
}

TEST_F(EmbeddingEngineTest, ModelsThatCannotServeAreRefusedWithTheirMessages)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "chatty", .role = "chat"});
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-embed"});
    register_engine();
    // Ids are compared case-sensitively: "Tiny-Embed" does not find the installed "tiny-embed",
    // and the message repeats the name as it was asked for.
    auto missing = local_embedder_for_model(app(), "Tiny-Embed");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "embedding model 'Tiny-Embed' is not downloaded — open Settings → Models");
    auto chat = local_embedder_for_model(app(), "chatty");
    ASSERT_FALSE(chat);
    EXPECT_EQ(chat.error().message(), "model 'chatty' is not an embedding model");

    // Deleted after the provider was built: the probe says no, the call says why.
    auto embedder = provider("tiny-embed");
    ASSERT_TRUE(embedder);
    // The provider already exists, so this shows that the model is looked up again at each use and
    // not only when the provider is built.
    std::filesystem::remove_all(models_dir() / "tiny-embed");
    EXPECT_FALSE(embedder->probe());
    auto gone = embedder->embed_text("x");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "embedding model 'tiny-embed' is not downloaded — open Settings → Models");
}

TEST_F(EmbeddingEngineTest, TooLittleMemoryStartsNoProcess)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-embed"});
    // The first figure is the total, 3 GB, the second what is free, 2 GB. The refusal depends on
    // the total: 2.0 GB of weights plus 1.5 GB makes the 3.5 GB of the message, which is more than
    // 3.0.
    auto engine = register_engine([] { return Result<platform::SystemMemory>(platform::SystemMemory{3ULL << 30, 2ULL << 30}); });
    auto embedder = provider("tiny-embed");
    ASSERT_TRUE(embedder);
    ostrel::testing::LogCapture log;
    auto refused = embedder->embed_text("x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "This model needs about 3.5 GB of memory just to load its weights; this computer has 3.0 GB. Choose a "
              "smaller model.");
    EXPECT_EQ(engine->running_pid(), std::nullopt);
    EXPECT_FALSE(log.contains("spawning sidecar"));
    // The provider's error is checked by its text alone; asking the engine directly also shows the
    // failure kind that callers can branch on.
    auto start = engine->ensure_running("tiny-embed");
    ASSERT_FALSE(start);
    EXPECT_EQ(start.error().failure, SidecarFailureKind::OutOfMemory);
}

TEST(EmbeddingsReply, VectorsComeInInputOrderAndMustMatchTheInputs)
{
    // Entries arrive as 2, 0, 1 and must be placed by their `index`, not by their position. The
    // numbers are exact in float, so comparing with == is sound.
    auto reordered = read_embeddings_reply(
        R"({"data":[{"index":2,"embedding":[3]},{"index":0,"embedding":[1,1.5]},{"index":1,"embedding":[2]}],"model":"m"})", 3);
    ASSERT_TRUE(reordered) << reordered.error().message();
    EXPECT_EQ(*reordered, (std::vector<EmbeddingVector>{{1.0F, 1.5F}, {2.0F}, {3.0F}}));

    // Each body is read as the reply to 2 inputs, so the valid indices are 0 and 1, each exactly
    // once. A repeated 0 and an out-of-range 2 share one wording, while a short list is reported
    // by its count. An error body fails as a reply without `data`.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {R"({"data":[{"index":0,"embedding":[1]}]})", "parsing embeddings response: 1 embeddings for 2 inputs"},
        {R"({"data":[{"index":0,"embedding":[1]},{"index":0,"embedding":[2]}]})",
         "parsing embeddings response: index 0 does not name one of the 2 inputs once"},
        {R"({"data":[{"index":0,"embedding":[1]},{"index":2,"embedding":[2]}]})",
         "parsing embeddings response: index 2 does not name one of the 2 inputs once"},
        {R"({"data":[{"index":0,"embedding":[1]},{"embedding":[2]}]})", "parsing embeddings response: missing field `index`"},
        {R"({"data":[{"index":0,"embedding":[1]},{"index":1,"embedding":"x"}]})",
         "parsing embeddings response: invalid type: string \"x\", expected a sequence"},
        {R"({"error":"x"})", "parsing embeddings response: missing field `data`"},
    };
    for (const auto& [body, message] : refused) {
        auto read = read_embeddings_reply(body, 2);
        ASSERT_FALSE(read) << body;
        EXPECT_EQ(read.error().message(), message);
    }
    // Only the prefix is compared, as the rest is the JSON parser's own wording.
    EXPECT_TRUE(read_embeddings_reply("not json", 1).error().message().starts_with("parsing embeddings response: "));
}

} // namespace
} // namespace ostrel::engine
