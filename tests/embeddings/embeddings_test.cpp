// Chunk embedding on a real database file, through the build's llama-server on the tiny
// random-weight model (64-wide vectors), installed with its metadata and made the default: the
// texts that stand for chunks, the vector table in use, the model lookups, embed_document_chunks
// through the dispatcher, batches stored one by one when the engine dies midway, and chunks longer
// than the engine accepts.

#include <csignal>

#include <gtest/gtest.h>

#include "commands/embeddings.hpp"
#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/chunk_embedding.hpp"
#include "embeddings/embedding_models.hpp"
#include "embeddings/embedding_text.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "platform/child_process.hpp"
#include "secrets/dispatch_harness.hpp"
#include "support/database_probe.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/tiny_model.hpp"

namespace ostrel {
namespace {

using testing::column;
using testing::exec;
using testing::scalar;

TEST(EmbeddingText, SectionLabelAndFullLowerCasing)
{
    struct Case {
        std::optional<std::string> section_path;
        std::string content;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"Terms > Payment", "Net 30 days.", "[section: terms > payment] net 30 days."},
        {std::nullopt, "ÄRGER im Büro", "ärger im büro"},
        {"", "ÄRGER im Büro", "ärger im büro"},
        // A capital sigma at the end of a word becomes the final sigma.
        {std::nullopt, "ΟΔΟΣ ΣΟΦΙΑ", "\u03BF\u03B4\u03BF\u03C2 \u03C3\u03BF\u03C6\u03B9\u03B1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(embeddings::chunk_embedding_text(c.content, c.section_path), c.sent) << c.content;
}

TEST(EmbeddingText, LongTextsAreCutToWhatTheEngineTakes)
{
    using embeddings::fit_embedding_text;
    using embeddings::kMaxEmbeddingTextBytes;
    EXPECT_EQ(fit_embedding_text("short text"), "short text");
    EXPECT_EQ(fit_embedding_text(std::string(kMaxEmbeddingTextBytes, 'a')).size(), kMaxEmbeddingTextBytes);
    EXPECT_EQ(fit_embedding_text(std::string(9000, 'a')).size(), kMaxEmbeddingTextBytes);
    // "€" is three bytes: the cut never splits one.
    std::string euros;
    for (int i = 0; i < 4000; ++i)
        euros += "€";
    EXPECT_EQ(fit_embedding_text(euros).size(), 7998U);
    // After the last blank in the budget's last quarter.
    std::string words = std::string(7000, 'a') + " " + std::string(3000, 'b');
    EXPECT_EQ(fit_embedding_text(words), std::string(7000, 'a') + " ");
}

class EmbeddingsTest : public ::testing::Test {
protected:
    EmbeddingsTest() : harness(AppPaths{home / "data", home / "config", ""})
    {
        testing::require_vector_extension();
        std::filesystem::create_directories(home / "data");
        db = testing::open_or_die(home / "data" / "ostrel.db");
        harness.app.services().manage(db);
        harness.bind(bind_embeddings_commands);
    }

    ~EmbeddingsTest() override { platform::kill_all_children(); }

    // The tiny model as the default embedding model (row 3), its 64-wide table in use, and the
    // engine running the build's llama-server (through a link the test can take away) on one
    // thread.
    void use_tiny_embedding_model()
    {
        model_file = testing::install_tiny_model(home / "data" / "models", testing::TinyModelInstall{.id = "tiny-embed"});
        std::filesystem::create_directories(home / "bin");
        std::filesystem::create_symlink(testing::llama_server_binary(), server_link);
        harness.app.services().manage(
            std::make_shared<engine::SidecarProgram>(engine::SidecarProgram{server_link, {"--threads", "1"}}));
        engine = std::make_shared<engine::EmbeddingEngineHandle>(harness.app);
        harness.app.services().manage(engine);
        exec(*db, "UPDATE embedding_models SET is_default = 0;"
                  "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
                  "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1)");
        ASSERT_TRUE(embeddings::create_vec_table_for_model(*db, 64));
    }

    // A document with `count` chunks "Clause <n> ..." under the section "Terms".
    void add_document(const std::string& id, int count, const std::string& content_prefix = "Clause ")
    {
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" +
                      id + "', '/w/" + id + ".md', '" + id + ".md', 'h', 't', 'Notes')");
        if (count > 0)
            exec(*db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(count) + ") INSERT INTO chunks (document_id, chunk_index, content, content_hash, "
                          "section_path) SELECT '" + id + "', i, '" + content_prefix + "' || i || ' of the agreement.', "
                          "'h' || i, 'Terms' FROM n");
    }

    std::vector<std::int64_t> chunk_ids(const std::string& document_id)
    {
        auto ids = embeddings::list_chunk_ids(*db, document_id);
        EXPECT_TRUE(ids) << ids.error().message();
        return ids.value_or(std::vector<std::int64_t>{});
    }

    testing::LogCapture logs;
    testing::TempDir home;
    testing::DispatchHarness harness;
    std::shared_ptr<Database> db;
    std::shared_ptr<engine::EmbeddingEngineHandle> engine;
    std::filesystem::path model_file;
    std::filesystem::path server_link = home / "bin" / "llama-server";
};

TEST_F(EmbeddingsTest, TheVectorTableInUseComesFromTheSettingElseTheDefaultModel)
{
    struct Case {
        std::optional<std::string> setting;
        std::string table;
        bool warned;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "vec_chunks_1024", false},      {"vec_chunks_768", "vec_chunks_768", false},
        {"vec_chunks_0768", "vec_chunks_0768", false}, {"vec_chunks_", "vec_chunks_1024", true},
        {"vec_chunks_12a", "vec_chunks_1024", true},   {"vec_chunks_12 ", "vec_chunks_1024", true},
        {"VEC_CHUNKS_768", "vec_chunks_1024", true},
    };
    for (const Case& c : cases) {
        exec(*db, "DELETE FROM settings WHERE key = 'active_vec_table'");
        if (c.setting)
            exec(*db, "INSERT INTO settings (key, value) VALUES ('active_vec_table', '" + *c.setting + "')");
        logs.clear();
        auto table = embeddings::resolve_active_vec_table(*db);
        ASSERT_TRUE(table) << table.error().message();
        EXPECT_EQ(table->text(), c.table) << c.setting.value_or("<no row>");
        EXPECT_EQ(logs.contains("ostrel_lib::services::embedding_providers: settings.active_vec_table has invalid value \"" +
                                c.setting.value_or("") + "\" \xE2\x80\x94 ignoring, deriving from default model"),
                  c.warned)
            << c.setting.value_or("<no row>");
        EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
                  c.setting ? std::vector<std::string>{*c.setting} : std::vector<std::string>{})
            << "the setting is never written here";
    }

    exec(*db, "UPDATE embedding_models SET is_default = 2");
    auto missing = embeddings::resolve_active_vec_table(*db);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Query returned no rows");

    // Creating the table of a width keeps the rows of an existing one and makes it the one in use.
    std::string vector = "[";
    for (int i = 0; i < 1023; ++i)
        vector += "0,";
    exec(*db, "INSERT INTO vec_chunks_1024 (chunk_id, embedding) VALUES (7, '" + vector + "1]')");
    ASSERT_TRUE(embeddings::create_vec_table_for_model(*db, 1024));
    EXPECT_EQ(column(*db, "SELECT chunk_id FROM vec_chunks_1024"), std::vector<std::string>{"7"});
    EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
              std::vector<std::string>{"vec_chunks_1024"});
}

TEST_F(EmbeddingsTest, ModelLookupsSayWhatIsMissing)
{
    auto by_name = load_embedding_model_by_name(*db, "nomic-embed-text-v1.5");
    ASSERT_TRUE(by_name) << by_name.error().message();
    EXPECT_EQ(*by_name, (EmbeddingModel{by_name->id, "nomic-embed-text-v1.5", "llamacpp", 768, false, true}));
    EXPECT_EQ(load_default_embedding_model(*db).value().name, "bge-m3");

    EXPECT_EQ(load_embedding_model_by_name(*db, "no-such-model").error().message(), "Model not found: Query returned no rows");
    // A flag counts only when it holds exactly 1.
    exec(*db, "UPDATE embedding_models SET is_default = 2 WHERE name = 'bge-m3'");
    EXPECT_FALSE(load_embedding_model_by_name(*db, "bge-m3").value().is_default);
    EXPECT_EQ(load_default_embedding_model(*db).error().message(), "No default embedding model: Query returned no rows");
}

TEST_F(EmbeddingsTest, EmbedDocumentChunksEmbedsEveryChunkAndRefreshesTheCounters)
{
    use_tiny_embedding_model();
    add_document("doc-empty", 0);
    add_document("doc-1", 5);
    exec(*db, "UPDATE indexing_stats SET value = 42 WHERE key = 'embedded_documents'");

    // Nothing to embed: 0, and the counters are left alone.
    EXPECT_EQ(harness.answer("embed_document_chunks", {{"documentId", "doc-empty"}}), 0);
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'embedded_documents'"), 42);

    EXPECT_EQ(harness.answer("embed_document_chunks", {{"documentId", "doc-1"}, {"modelName", nullptr}}), 5);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 5);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings WHERE model_id = 3 AND vec_table = 'vec_chunks_64'"), 5);
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'embedded_documents'"), 1);
    // Again, by name: the vectors are replaced, one row per chunk and model.
    EXPECT_EQ(harness.answer("embed_document_chunks", {{"documentId", "doc-1"}, {"modelName", "tiny-embed"}}), 5);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 5);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 5);
    EXPECT_EQ(column(*db, "SELECT embed_status FROM document_index WHERE id = 'doc-1'"),
              std::vector<std::string>{"pending"})
        << "marking the document is the worker's business";

    EXPECT_EQ(harness.refusal("embed_document_chunks", {{"documentId", "doc-1"}, {"modelName", "no-such-model"}}),
              "Model not found: Query returned no rows");
    EXPECT_EQ(harness.refusal("embed_document_chunks", {{"documentId", "doc-1"}, {"modelName", "nomic-embed-text-v1.5"}}),
              "embedding model 'nomic-embed-text-v1.5' is not downloaded — open Settings → Models");
    EXPECT_EQ(harness.refusal("embed_document_chunks", {{"documentId", 7}}),
              "invalid args `documentId` for command `embed_document_chunks`: invalid type: integer `7`, expected a string");

    // The active table of another width: the batch fails on the width and stores nothing.
    add_document("doc-2", 3);
    exec(*db, "UPDATE settings SET value = 'vec_chunks_1024' WHERE key = 'active_vec_table';"
              "UPDATE indexing_stats SET value = 42 WHERE key = 'embedded_documents'");
    const std::string refusal = harness.refusal("embed_document_chunks", {{"documentId", "doc-2"}});
    EXPECT_NE(refusal.find("Dimension mismatch"), std::string::npos) << refusal;
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_1024"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 5);
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'embedded_documents'"), 42);
}

// The real provider, with the batches it was given recorded; after the first batch it can take
// the engine away for good (the server killed, the model file gone, so no restart can succeed).
class RecordingProvider final : public engine::EmbeddingProvider {
public:
    RecordingProvider(std::unique_ptr<engine::EmbeddingProvider> real, std::function<void()> after_first)
        : m_real(std::move(real)), m_after_first(std::move(after_first))
    {
    }
    Result<std::vector<engine::EmbeddingVector>> embed_texts(const std::vector<std::string>& texts) override
    {
        batches.push_back(texts);
        auto vectors = m_real->embed_texts(texts);
        if (batches.size() == 1 && m_after_first)
            m_after_first();
        return vectors;
    }
    Result<engine::EmbeddingVector> embed_text(const std::string& text) override { return m_real->embed_text(text); }
    bool probe() override { return m_real->probe(); }

    std::vector<std::vector<std::string>> batches;

private:
    std::unique_ptr<engine::EmbeddingProvider> m_real;
    std::function<void()> m_after_first;
};

TEST_F(EmbeddingsTest, BatchesOf32AreStoredOneByOneAndAFailureKeepsTheStoredOnes)
{
    use_tiny_embedding_model();
    add_document("doc-1", 70);
    RecordingProvider provider(engine::local_embedder_for_model(harness.app, "tiny-embed").value(), nullptr);
    auto embedded = embeddings::embed_chunks(*db, chunk_ids("doc-1"), provider, 3);
    ASSERT_TRUE(embedded) << embedded.error().message();
    EXPECT_EQ(*embedded, 70U);
    ASSERT_EQ(provider.batches.size(), 3U);
    EXPECT_EQ(provider.batches[0].size(), 32U);
    EXPECT_EQ(provider.batches[1].size(), 32U);
    EXPECT_EQ(provider.batches[2].size(), 6U);
    EXPECT_EQ(provider.batches[0][0].substr(0, 28), "[section: terms] clause 1 of");
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 70);

    // Ids without a chunk are skipped; none left: nothing is sent.
    RecordingProvider unused(engine::local_embedder_for_model(harness.app, "tiny-embed").value(), nullptr);
    EXPECT_EQ(embeddings::embed_chunks(*db, {999999}, unused, 3).value(), 0U);
    EXPECT_EQ(embeddings::embed_chunks(*db, {}, unused, 3).value(), 0U);
    EXPECT_TRUE(unused.batches.empty());

    // The server is killed after the first batch and cannot start again.
    add_document("doc-2", 70);
    RecordingProvider failing(engine::local_embedder_for_model(harness.app, "tiny-embed").value(), [&] {
        std::filesystem::remove(server_link);
        if (auto pid = engine->running_pid())
            ::kill(*pid, SIGKILL);
    });
    auto failed = embeddings::embed_chunks(*db, chunk_ids("doc-2"), failing, 3);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("Failed to generate embeddings: ")) << failed.error().message();
    EXPECT_EQ(failing.batches.size(), 2U);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings e JOIN chunks c ON c.id = e.chunk_id "
                          "WHERE c.document_id = 'doc-2'"),
              32)
        << "the first batch stays stored, the failing one stores nothing";

    // The command shows the sentence alone and logs the cause.
    EXPECT_EQ(harness.refusal("embed_document_chunks", {{"documentId", "doc-2"}}), "Failed to generate embeddings");
    EXPECT_TRUE(logs.contains("ostrel_lib::services::chunk_embeddings: embed_document_chunks(doc-2) failed: Failed to "
                              "generate embeddings: "));
}

TEST_F(EmbeddingsTest, AChunkLongerThanTheEngineTakesIsEmbeddedFromItsBeginning)
{
    use_tiny_embedding_model();
    // A code block is never cut by the chunker: one chunk of about 60,000 bytes and many more
    // tokens than the server's context, beside an ordinary one.
    std::string code;
    for (int line = 0; line < 2000; ++line)
        code += "x" + std::to_string(line) + " = compute(" + std::to_string(line) + ");\n";
    exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
              "('doc-code', '/w/code.md', 'code.md', 'h', 't', 'Code');"
              "INSERT INTO chunks (document_id, chunk_index, content, content_hash, chunk_type) VALUES "
              "('doc-code', 0, 'A short paragraph.', 'h0', 'text'), ('doc-code', 1, '" + code + "', 'h1', 'code')");
    EXPECT_EQ(harness.answer("embed_document_chunks", {{"documentId", "doc-code"}}), 2);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 2);
    EXPECT_EQ(scalar(*db, "SELECT length(content) FROM chunks WHERE chunk_index = 1"),
              static_cast<std::int64_t>(code.size()))
        << "the stored chunk stays whole";
}

TEST_F(EmbeddingsTest, TheTextsOfMoreChunksThanSQLiteBindsAtOnceAreRead)
{
    add_document("doc-big", 40000);
    const auto ids = chunk_ids("doc-big");
    ASSERT_EQ(ids.size(), 40000U);
    auto rows = embeddings::load_chunk_texts(*db, ids);
    ASSERT_TRUE(rows) << rows.error().message();
    EXPECT_EQ(rows->size(), 40000U);
}

} // namespace
} // namespace ostrel
