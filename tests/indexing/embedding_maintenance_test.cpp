// Clearing all embeddings and switching the embedding model through the dispatcher, with the real
// worker and, for a switch that succeeds, the build's llama-server on the tiny model: the answers,
// what stays and goes in the tables, the worker's flags afterwards, and the refusals.

#include <algorithm>

#include "database/vec_tables.hpp"
#include "indexing/index_workspace.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::column;
using testing::exec;
using testing::scalar;

class EmbeddingMaintenance : public testing::IndexWorkspace {
protected:
    // Two documents under the root and one outside it, each with two chunks, all recorded as
    // embedded by bge-m3 in vec_chunks_1024 (the table in use); and one job in every status.
    void add_embedded_index()
    {
        add_document("doc-1", "a.md", "alpha");
        add_document("doc-2", "b.md", "beta");
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, "
                  "embed_status) VALUES ('doc-out', '/elsewhere/c.md', 'c.md', 'h', 't', 'C', 'embedded');"
                  "UPDATE document_index SET embed_status = 'embedded';"
                  "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES "
                  "(1, 'doc-1', 0, 'a', 'h1'), (2, 'doc-1', 1, 'b', 'h2'), (3, 'doc-2', 0, 'c', 'h3'), "
                  "(4, 'doc-2', 1, 'd', 'h4'), (5, 'doc-out', 0, 'e', 'h5'), (6, 'doc-out', 1, 'f', 'h6');"
                  "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (1, 1, 'vec_chunks_1024'), "
                  "(2, 1, 'vec_chunks_1024'), (3, 1, 'vec_chunks_1024'), (4, 1, 'vec_chunks_1024'), "
                  "(5, 1, 'vec_chunks_1024');"
                  "INSERT INTO indexing_queue (document_id, operation, status) VALUES ('doc-1', 'chunk', 'pending'), "
                  "('doc-2', 'embed', 'processing'), ('doc-1', 'embed', 'completed'), ('doc-2', 'embed', 'failed'), "
                  "('doc-out', 'embed', 'pending')");
        for (int chunk = 1; chunk <= 5; ++chunk)
            exec(*db, "INSERT INTO vec_chunks_1024 (chunk_id, embedding) VALUES (" + std::to_string(chunk) + ", '" +
                          vector_text(1024) + "')");
    }

    static std::string vector_text(int width)
    {
        std::string vector = "[0.5";
        for (int i = 1; i < width; ++i)
            vector += ",0.5";
        return vector + "]";
    }
};

TEST_F(EmbeddingMaintenance, ClearingWithIndexingOffWipesTheIndexAndKeepsOpenJobs)
{
    add_embedded_index();
    // Every table the records name is emptied, not only the active one.
    {
        auto connection = db->lock();
        ASSERT_TRUE(create_vec_table(*connection, 768));
    }
    exec(*db, "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (6, 2, 'vec_chunks_768');"
              "INSERT INTO vec_chunks_768 (chunk_id, embedding) VALUES (6, '" + vector_text(768) + "');"
              "UPDATE indexing_stats SET value = 99 WHERE key = 'total_chunks'");
    EXPECT_EQ(harness.answer("clear_all_embeddings"), json::parse(R"({"chunksCleared":6,"embeddingsCleared":6})"));
    EXPECT_FALSE(logs.contains("Stopping worker before clearing embeddings"));
    EXPECT_TRUE(logs.contains("Cleared all embeddings: 6 chunks, 6 embeddings"));
    for (const char* table : {"chunks", "chunk_embeddings", "vec_chunks_1024", "vec_chunks_768"})
        EXPECT_EQ(scalar(*db, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM document_index WHERE embed_status IS NOT NULL"), 0);
    EXPECT_EQ(column(*db, "SELECT document_id || ' ' || operation || ' ' || status FROM indexing_queue ORDER BY id"),
              (std::vector<std::string>{"doc-1 chunk pending", "doc-2 embed processing", "doc-out embed pending"}));
    EXPECT_EQ(harness.events->payloads("indexing:stats"),
              std::vector<json>{json::parse(
                  R"({"isRunning":false,"isPaused":false,"queuePending":0,"queueProcessing":0,"totalIndexed":0})")});
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'total_chunks'"), 0);
    EXPECT_FALSE(worker->is_running());
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue WHERE operation = 'chunk'"), 1) << "nothing scheduled";

    EXPECT_EQ(harness.answer("clear_all_embeddings"), json::parse(R"({"chunksCleared":0,"embeddingsCleared":0})"));

    // An active table name that breaks the rule is named in a warning and never put into SQL.
    exec(*db, "UPDATE settings SET value = 'chunks_old' WHERE key = 'active_vec_table'");
    EXPECT_EQ(harness.answer("clear_all_embeddings"), json::parse(R"({"chunksCleared":0,"embeddingsCleared":0})"));
    EXPECT_TRUE(logs.contains("clear_all_embeddings: skipping invalid vec table name \"chunks_old\""));
}

TEST_F(EmbeddingMaintenance, ClearingWithIndexingOnStopsReschedulesAndRestartsTheWorker)
{
    switch_indexing_on();
    add_embedded_index();
    // A root whose folder is gone contributes nothing.
    home.write("data/settings.yaml", "workspaces:\n  roots:\n    - path: \"" + root.string() +
                                         "\"\n      indexing: true\n    - path: \"" + (home / "gone").string() +
                                         "\"\n      indexing: true\n");
    worker->pause(); // the loops claim nothing, so the queue shows what the clear left
    EXPECT_EQ(harness.answer("start_indexing_worker"), nullptr);
    ASSERT_TRUE(eventually([&] { return worker->is_running(); }));

    EXPECT_EQ(harness.answer("clear_all_embeddings"), json::parse(R"({"chunksCleared":6,"embeddingsCleared":5})"));
    EXPECT_TRUE(logs.contains("Stopping worker before clearing embeddings"));
    EXPECT_TRUE(logs.contains("Semantic search still enabled, restarting worker after clear (1 documents scheduled)"));
    // (The stopped loop sends its own last figures too, before or after these.)
    const auto stats = harness.events->payloads("indexing:stats");
    EXPECT_NE(std::find(stats.begin(), stats.end(),
                        json::parse(R"({"isRunning":true,"isPaused":false,"queuePending":0,"queueProcessing":0,)"
                                    R"("totalIndexed":0})")),
              stats.end());
    // doc-1 has a pending chunk job already; doc-2 gets one; doc-out lies under no root.
    EXPECT_EQ(column(*db, "SELECT document_id || ' ' || priority FROM indexing_queue WHERE operation = 'chunk' "
                          "ORDER BY document_id"),
              (std::vector<std::string>{"doc-1 5", "doc-2 0"}));
    EXPECT_TRUE(eventually([&] { return worker->is_running(); }));
}

TEST_F(EmbeddingMaintenance, StartingTheWorkerNeedsTheSwitch)
{
    EXPECT_EQ(harness.answer("start_indexing_worker"), nullptr);
    exec(*db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', 'TRUE')");
    EXPECT_EQ(harness.answer("start_indexing_worker"), nullptr);
    EXPECT_FALSE(worker->is_running());
    EXPECT_FALSE(logs.contains("Indexing worker started"));
}

TEST_F(EmbeddingMaintenance, SwitchingToTheTinyModelReembedsEverythingUnderTheRoots)
{
    use_tiny_embedding_model();
    // Back to bge-m3 with its 1024-wide table in use, as before the tiny model came.
    exec(*db, "UPDATE embedding_models SET is_default = (name = 'bge-m3');"
              "UPDATE settings SET value = 'vec_chunks_1024' WHERE key = 'active_vec_table';"
              "DROP TABLE vec_chunks_64");
    add_embedded_index();
    worker->pause(); // a pause of the user's is lifted by the switch all the same

    EXPECT_EQ(harness.answer("switch_embedding_model", {{"modelName", "tiny-embed"}}),
              json::parse(R"({"oldModel":"bge-m3","newModel":"tiny-embed","documentsScheduled":1})"));
    EXPECT_FALSE(worker->is_paused());
    EXPECT_FALSE(worker->is_running()) << "the switch neither starts nor stops the worker";
    EXPECT_TRUE(logs.contains("Switched embedding model: bge-m3 → tiny-embed. Scheduled 1 documents for re-embedding."));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 6);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_1024"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM document_index WHERE embed_status IS NOT NULL"), 0);
    EXPECT_EQ(column(*db, "SELECT name FROM embedding_models WHERE is_default = 1"), std::vector<std::string>{"tiny-embed"});
    EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
              std::vector<std::string>{"vec_chunks_64"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 0) << "the new table exists";
    // The old embed jobs that waited or failed are gone; each document under the roots gets one
    // for the new model, except doc-2, whose embed job is still under way.
    EXPECT_EQ(column(*db, "SELECT document_id || ' ' || operation || ' ' || status || ' ' || priority || ' ' || "
                          "ifnull(model_id, '-') FROM indexing_queue ORDER BY id"),
              (std::vector<std::string>{"doc-1 chunk pending 5 -", "doc-2 embed processing 5 -",
                                        "doc-1 embed completed 5 -", "doc-1 embed pending 0 3"}));

    // Settings that cannot be parsed: the switch completes, schedules nothing, and says why.
    testing::install_tiny_model(home / "data" / "models", testing::TinyModelInstall{.id = "tiny-two"});
    exec(*db, "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
              "VALUES (4, 'tiny-two', 'llamacpp', 64, 0, 1)");
    home.write("data/settings.yaml", "workspaces: [unclosed\n");
    EXPECT_EQ(harness.answer("switch_embedding_model", {{"modelName", "tiny-two"}}),
              json::parse(R"({"oldModel":"tiny-embed","newModel":"tiny-two","documentsScheduled":0})"));
    EXPECT_TRUE(logs.contains("switch_embedding_model: failed to load user config ("));
    EXPECT_TRUE(logs.contains("); re-embed will be skipped"));
    EXPECT_EQ(column(*db, "SELECT name FROM embedding_models WHERE is_default = 1"), std::vector<std::string>{"tiny-two"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue WHERE operation = 'embed' AND status = 'pending'"), 0);
}

TEST_F(EmbeddingMaintenance, SwitchRefusals)
{
    use_tiny_embedding_model();
    add_embedded_index();
    struct Case {
        json model_name;
        std::string refusal_start;
    };
    const Case cases[] = {
        {"tiny-embed", "Already using this model"},
        {"Tiny-Embed", "Model not found: Query returned no rows"},
        // Known, but not downloaded: the engine's own text.
        {"bge-m3", "embedding model 'bge-m3' is not downloaded"},
        {json(), "invalid args `modelName` for command `switch_embedding_model`: command switch_embedding_model "
                 "missing required key modelName"},
    };
    for (const Case& c : cases) {
        worker->pause();
        json args = json::object();
        if (!c.model_name.is_null())
            args["modelName"] = c.model_name;
        const std::string refusal = harness.refusal("switch_embedding_model", args);
        EXPECT_TRUE(refusal.starts_with(c.refusal_start)) << refusal;
        // Refused before the pause: the user's pause stays; after it: lifted.
        EXPECT_EQ(worker->is_paused(), c.model_name != "bge-m3") << c.model_name;
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 5) << "nothing changed";
        EXPECT_EQ(column(*db, "SELECT name FROM embedding_models WHERE is_default = 1"),
                  std::vector<std::string>{"tiny-embed"});
    }

    exec(*db, "UPDATE embedding_models SET is_default = 0");
    EXPECT_EQ(harness.refusal("switch_embedding_model", {{"modelName", "bge-m3"}}),
              "No default embedding model: Query returned no rows");
}

} // namespace
} // namespace ostrel
