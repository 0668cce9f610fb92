// The indexing status and control commands through the dispatcher with JSON arguments, on a real
// database file opened and migrated as start-up does: the answers in the page's key order, the
// refusals, and what the commands leave in the tables. (The harness hands answers on as plain JSON
// values, so they are compared as values.)

#include <gtest/gtest.h>

#include "commands/indexing.hpp"
#include "database/database.hpp"
#include "database/vec_tables.hpp"
#include "indexing/indexing_worker.hpp"
#include "secrets/dispatch_harness.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::column;
using testing::exec;
using testing::scalar;

// Each test seeds rows with SQL, sends a command through the harness as JSON, and then reads the
// tables back with scalar or column. The commands reach the database and the worker as managed
// services, and the tests hold the same two objects, so a pause or a row set directly by a test
// shows up in the next answer. answer gives a command's result and refusal gives its error text,
// while events sent along the way are read from harness.events. The worker is handed over without
// being started, so queued jobs stay as they were inserted except in the test that runs it.
class IndexingCommands : public ::testing::Test {
protected:
    IndexingCommands()
    {
        testing::require_vector_extension();
        db = testing::open_or_die(home / "ostrel.db");
        harness.app.services().manage(db);
        harness.app.services().manage(worker);
        harness.bind(bind_indexing_commands);
        // doc-1 is marked 'embedded' although it has no chunks yet. That lets a test tell an
        // answer worked out from chunk data from one copied out of the status column.
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, "
                  "embed_status) VALUES ('doc-1', '/w/a.md', 'a.md', 'h', '2026-01-01', 'A', 'embedded'), "
                  "('doc-2', '/w/b.md', 'b.md', 'h', '2026-01-01', 'B', 'pending')");
    }

    // Three chunks of doc-1, two of them embedded (one of those by both models), with vectors.
    void add_embedded_chunks()
    {
        // Chunk 1 has two embedding rows, chunk 2 has one and chunk 3 has none: three rows but two
        // distinct chunks. The NULL section path on chunk 2 is there for the null case in the
        // chunk list.
        exec(*db, "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, section_path) VALUES "
                  "(1, 'doc-1', 0, 'one', 'h1', 'A'), (2, 'doc-1', 1, 'two', 'h2', NULL), "
                  "(3, 'doc-1', 2, 'three', 'h3', 'A > B');"
                  "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES "
                  "(1, 2, 'vec_chunks_768'), (1, 1, 'vec_chunks_1024'), (2, 1, 'vec_chunks_1024');");
        // Builds the vector as JSON array text, [0.5,0.5,...], with a comma before each entry but
        // the first. It needs exactly 1024 entries to fit the width of vec_chunks_1024.
        std::string vector = "[";
        for (int i = 0; i < 1024; ++i)
            vector += (i ? ",0.5" : "0.5");
        vector += "]";
        exec(*db, "INSERT INTO vec_chunks_1024 (chunk_id, embedding) VALUES (1, '" + vector + "'), (2, '" + vector + "')");
        auto connection = db->lock();
        // Makes the table that chunk 1's model 2 row names, but leaves it empty, so clearing meets
        // one table with vectors and one without. A failed ASSERT here leaves only this helper;
        // the calling test goes on.
        ASSERT_TRUE(create_vec_table(*connection, 768));
    }

    // Members are destroyed in reverse order, so the directory is declared first to outlive the
    // database file opened inside it.
    testing::TempDir home;
    std::shared_ptr<Database> db;
    std::shared_ptr<IndexingWorker> worker = std::make_shared<IndexingWorker>();
    testing::DispatchHarness harness;
};

TEST_F(IndexingCommands, DocumentStateAndChunks)
{
    // Nothing yet: vector, false, an empty list.
    EXPECT_EQ(harness.answer("get_document_embedding_stats", {{"documentId", "doc-1"}}),
              json::parse(R"({"documentId":"doc-1","totalChunks":0,"embeddedChunks":0,"modelsUsed":[]})"));
    // False in spite of the 'embedded' status on the row: with no embedded chunk, the status alone
    // does not count.
    EXPECT_EQ(harness.answer("is_document_embedded", {{"documentId", "doc-1"}}), false);
    EXPECT_EQ(harness.answer("is_document_chunked", {{"documentId", "doc-1"}}), false);
    EXPECT_EQ(harness.answer("get_document_chunks", {{"documentId", "doc-1"}}), json::array());

    add_embedded_chunks();
    auto stats = harness.answer("get_document_embedding_stats", {{"documentId", "doc-1"}});
    EXPECT_EQ(stats["totalChunks"], 3);
    EXPECT_EQ(stats["embeddedChunks"], 2) << "distinct chunks, not embedding rows";
    auto models = stats["modelsUsed"].get<std::vector<std::string>>();
    // Sorted here because the test does not rely on any order of the model names.
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<std::string>{"bge-m3", "nomic-embed-text-v1.5"}));
    EXPECT_EQ(harness.answer("is_document_embedded", {{"documentId", "doc-1"}}), true);
    EXPECT_EQ(harness.answer("is_document_chunked", {{"documentId", "doc-1"}}), true);
    // doc-1 has chunks by now, so this shows that the check is limited to the document asked for.
    EXPECT_EQ(harness.answer("is_document_chunked", {{"documentId", "doc-2"}}), false);
    auto chunks = harness.answer("get_document_chunks", {{"documentId", "doc-1"}});
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2]["id"], 3);
    EXPECT_EQ(chunks[2]["chunkIndex"], 2);
    EXPECT_EQ(chunks[2]["sectionPath"], "A > B");
    // A NULL section path comes out as JSON null, not as an empty string.
    EXPECT_EQ(chunks[1]["sectionPath"], nullptr);

    // The five commands share the same argument check, so each must name itself and the key when
    // documentId is absent, and refuse a number in place of a string.
    for (const char* command : {"get_document_embedding_stats", "is_document_embedded", "is_document_chunked",
                                "get_document_chunks", "clear_document_index"}) {
        EXPECT_EQ(harness.refusal(command),
                  std::string("invalid args `documentId` for command `") + command + "`: command " + command +
                      " missing required key documentId");
        EXPECT_NE(harness.refusal(command, {{"documentId", 7}}).find("invalid type: integer `7`, expected a string"),
                  std::string::npos);
    }
}

TEST_F(IndexingCommands, ClearingADocumentsIndexKeepsItsRowAndJobsAndReportsTheTotals)
{
    add_embedded_chunks();
    exec(*db, "INSERT INTO indexing_queue (document_id, operation) VALUES ('doc-1', 'chunk'), ('doc-2', 'chunk')");
    // Pausing the shared worker makes isPaused true in the event below, which shows that the event
    // carries the worker's live flags and not defaults.
    worker->pause();
    EXPECT_EQ(harness.answer("clear_document_index", {{"documentId", "doc-1"}}), nullptr);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_1024"), 0);
    // In SQLite, joining text with NULL gives NULL, hence the ifnull. Clearing turns doc-1's
    // 'embedded' into NULL and leaves doc-2's status alone.
    EXPECT_EQ(column(*db, "SELECT id || ':' || ifnull(embed_status, 'NULL') FROM document_index ORDER BY id"),
              (std::vector<std::string>{"doc-1:NULL", "doc-2:pending"}));
    // Both jobs survive, including the one for the cleared document.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue"), 2);
    auto events = harness.events->payloads("indexing:stats");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              json::parse(R"({"isRunning":false,"isPaused":true,"queuePending":2,"queueProcessing":0,"totalIndexed":0})"));

    // A document without chunks: nothing to remove, the totals still go out.
    EXPECT_EQ(harness.answer("clear_document_index", {{"documentId", "doc-2"}}), nullptr);
    EXPECT_EQ(harness.events->payloads("indexing:stats").size(), 2u);
}

TEST_F(IndexingCommands, TotalsAndQueueCounts)
{
    // The counters are set to values that the tables contradict: 7 documents against two rows, and
    // 3 embedded chunks against none. A recount would therefore show up in the answer.
    exec(*db, "INSERT INTO indexing_queue (document_id, operation, status) VALUES ('doc-1', 'chunk', 'pending'), "
              "('doc-2', 'chunk', 'pending'), ('doc-1', 'embed', 'processing'), ('doc-2', 'embed', 'failed'), "
              "('doc-1', 'embed', 'completed'), ('doc-2', 'embed', 'completed');"
              "UPDATE indexing_stats SET value = 7 WHERE key = 'total_documents';"
              "UPDATE indexing_stats SET value = 3 WHERE key = 'embedded_chunks';");
    EXPECT_EQ(harness.answer("get_queue_stats"), json::parse(R"({"pending":2,"processing":1,"completed":2,"failed":1})"));
    // The counters as stored, not recounted; the queue live.
    EXPECT_EQ(harness.answer("get_indexing_stats"),
              json::parse(R"({"totalDocuments":7,"chunkedDocuments":0,"embeddedDocuments":0,"totalChunks":0,)"
                          R"("embeddedChunks":3,"queuePending":2,"queueProcessing":1})"));
    // Missing counter rows read as 0; the queue counts stay live.
    exec(*db, "DELETE FROM indexing_stats");
    EXPECT_EQ(harness.answer("get_indexing_stats"),
              json::parse(R"({"totalDocuments":0,"chunkedDocuments":0,"embeddedDocuments":0,"totalChunks":0,)"
                          R"("embeddedChunks":0,"queuePending":2,"queueProcessing":1})"));
}

TEST_F(IndexingCommands, SchedulingADocumentQueuesOneChunkJobOnTheScale)
{
    // Pairs of given and stored priority, where null means the key is left out and the default of
    // 15 applies. Values between steps go down to the lower one (7 to 5, 19 to 15), and values
    // outside the scale go to its ends (25 to 20, -3 to 0).
    const std::pair<json, int> priorities[] = {
        {json(), 15}, {json(7), 5}, {json(19), 15}, {json(25), 20}, {json(-3), 0}, {json(10), 10},
    };
    for (const auto& [given, stored] : priorities) {
        // Without this, the call would merge into the job left by the previous round and the
        // stored priority would not be this round's own.
        exec(*db, "DELETE FROM indexing_queue");
        json args = {{"documentId", "doc-1"}};
        if (!given.is_null())
            args["priority"] = given;
        auto id = harness.answer("schedule_document_indexing", args);
        // Comparing the whole column also proves that there is exactly one row. For a given 7 and
        // job id 4 it reads "4 chunk 5 -", the dash standing for no model.
        EXPECT_EQ(column(*db, "SELECT id || ' ' || operation || ' ' || priority || ' ' || ifnull(model_id, '-') FROM "
                              "indexing_queue"),
                  std::vector<std::string>{id.dump() + " chunk " + std::to_string(stored) + " -"})
            << given;
    }
    // An explicit null is accepted just like a missing key.
    EXPECT_EQ(harness.answer("schedule_document_indexing", {{"documentId", "doc-1"}, {"priority", nullptr}}).is_number(),
              true);

    // A second call merges into the waiting job and answers its id.
    exec(*db, "DELETE FROM indexing_queue");
    auto first = harness.answer("schedule_document_indexing", {{"documentId", "doc-1"}, {"priority", 5}});
    // An insert into another table can move SQLite's last inserted row id, so the second call has
    // to take its answer from the waiting job itself.
    exec(*db, "INSERT INTO settings (key, value) VALUES ('unrelated', 'row')");
    auto second = harness.answer("schedule_document_indexing", {{"documentId", "doc-1"}, {"priority", 20}});
    EXPECT_EQ(first, second);
    // The merge raised the waiting job from 5 to 20.
    EXPECT_EQ(column(*db, "SELECT priority FROM indexing_queue"), std::vector<std::string>{"20"});

    EXPECT_EQ(harness.refusal("schedule_document_indexing", {{"documentId", "nobody"}}), "FOREIGN KEY constraint failed");
    // Text, a fraction and 2^40, which does not fit in 32 bits, are refused as arguments, whereas
    // a small out-of-range number such as 25 is brought onto the scale.
    for (json bad : {json("high"), json(1.5), json(std::int64_t{1} << 40)}) {
        auto refused = harness.refusal("schedule_document_indexing", {{"documentId", "doc-1"}, {"priority", bad}});
        EXPECT_TRUE(refused.starts_with("invalid args `priority` for command `schedule_document_indexing`: "))
            << refused;
    }
    // The one row is the merged job; none of the refused calls queued anything.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue"), 1);
}

TEST_F(IndexingCommands, EmbeddingModelsAndTheDefault)
{
    // Adds to the two migrated models, bge-m3 (id 1, 1024 wide) and nomic-embed-text-v1.5 (id 2,
    // 768 wide). The mixed capitals test the sort order, and alpha-hidden is the unavailable one.
    exec(*db, "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) VALUES "
              "(3, 'Zeta-1024', 'llamacpp', 1024, 0, 1), (4, 'alpha-hidden', 'llamacpp', 1024, 0, 0), "
              "(5, 'Able', 'llamacpp', 1024, 0, 1)");
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& model : harness.answer("get_embedding_models"))
            out.push_back(model["name"]);
        return out;
    };
    // The default first, then by name in byte order (capitals first); unavailable models never.
    EXPECT_EQ(names(), (std::vector<std::string>{"bge-m3", "Able", "Zeta-1024", "nomic-embed-text-v1.5"}));
    EXPECT_EQ(harness.answer("get_default_embedding_model"),
              json::parse(R"({"id":1,"name":"bge-m3","provider":"llamacpp","dimensions":1024,"isDefault":true,)"
                          R"("isAvailable":true})"));

    // Refusals keep the previous default: an unknown name (exact case), and a model whose vectors
    // do not fit the table in use.
    EXPECT_EQ(harness.refusal("set_default_embedding_model", {{"modelName", "BGE-M3"}}), "Model not found: BGE-M3");
    // This model is 768 wide while the table in use takes 1024. The message must give both widths
    // and point to the way to switch, but its exact wording is left open.
    auto width = harness.refusal("set_default_embedding_model", {{"modelName", "nomic-embed-text-v1.5"}});
    EXPECT_NE(width.find("768"), std::string::npos) << width;
    EXPECT_NE(width.find("1024"), std::string::npos) << width;
    EXPECT_NE(width.find("Switch the embedding model"), std::string::npos) << width;
    EXPECT_EQ(column(*db, "SELECT name FROM embedding_models WHERE is_default = 1"), std::vector<std::string>{"bge-m3"});

    // Accepted because its width is also 1024. The query below returns a single name, so the old
    // default's flag was cleared as well.
    EXPECT_EQ(harness.answer("set_default_embedding_model", {{"modelName", "Zeta-1024"}}), nullptr);
    EXPECT_EQ(column(*db, "SELECT name FROM embedding_models WHERE is_default = 1"),
              std::vector<std::string>{"Zeta-1024"});
    EXPECT_EQ(names().front(), "Zeta-1024");

    exec(*db, "UPDATE embedding_models SET is_default = 0");
    // With no default set, the command fails with an error instead of answering null.
    EXPECT_EQ(harness.refusal("get_default_embedding_model"), "Query returned no rows");
    EXPECT_EQ(harness.refusal("set_default_embedding_model"),
              "invalid args `modelName` for command `set_default_embedding_model`: command "
              "set_default_embedding_model missing required key modelName");
}

TEST_F(IndexingCommands, WorkerFlags)
{
    auto status = [&] { return harness.answer("get_worker_status"); };
    EXPECT_EQ(status(), json::parse(R"({"isRunning":false,"isPaused":false,"currentJobId":0})"));
    // A pause can be set before the worker runs, and the start below does not clear it.
    EXPECT_EQ(harness.answer("pause_indexing_worker"), nullptr);
    EXPECT_EQ(status(), json::parse(R"({"isRunning":false,"isPaused":true,"currentJobId":0})"));
    ASSERT_TRUE(run_indexing_worker(harness.app, worker));
    EXPECT_EQ(status(), json::parse(R"({"isRunning":true,"isPaused":true,"currentJobId":0})"));
    // Needed before the stop, which leaves the pause flag as it is; without it, the last status
    // would still say paused.
    EXPECT_EQ(harness.answer("resume_indexing_worker"), nullptr);
    EXPECT_EQ(harness.answer("stop_indexing_worker"), nullptr);
    // Read straight after the stop without waiting, so isRunning has to drop with the command
    // itself.
    EXPECT_EQ(status(), json::parse(R"({"isRunning":false,"isPaused":false,"currentJobId":0})"));
}

} // namespace
} // namespace ostrel
