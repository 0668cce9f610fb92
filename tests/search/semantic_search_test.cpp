// Search by meaning on a real database file: search_chunks and find_similar_chunks through the
// dispatcher with the build's llama-server on the tiny random-weight model (64-wide vectors),
// installed and made the default; the distance bound, zero vectors, vectors left behind by
// deleted chunks and the document filter on hand-made vectors of known distances; and
// is_embedding_model_ready on the models folder alone.

#include <cmath>

#include <gtest/gtest.h>

#include "commands/semantic_search.hpp"
#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/embed_document_chunks.hpp"
#include "engine/embedding_server.hpp"
#include "engine/sidecar_program.hpp"
#include "platform/child_process.hpp"
#include "search/semantic/semantic_search.hpp"
#include "search/semantic/similar_chunks.hpp"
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

// Both constants are compared as parsed JSON values, so key order and spacing play no part in
// those checks. The order the page sees is checked separately, on dumped text.
const nlohmann::json kNoResults = nlohmann::json::parse(R"({"results":[],"status":"ok"})");
const nlohmann::json kUnavailable = nlohmann::json::parse(R"({"results":[],"status":"service_unavailable"})");

// Shared setup: a database file in a temporary home, a dispatch harness over the same folders, and
// the services the search commands need. Setup installs no model and leaves indexing off, so each
// test adds just the state it is about.
class SemanticSearchTest : public ::testing::Test {
protected:
    // home is declared before harness, so its path can already be used in this initializer. Moving
    // the members around would build the app's paths from an object not yet constructed.
    SemanticSearchTest() : harness(AppPaths{home / "data", home / "config", ""})
    {
        testing::require_vector_extension();
        // The data folder has to exist before the database file can be created inside it.
        std::filesystem::create_directories(home / "data");
        db = testing::open_or_die(home / "data" / "ostrel.db");
        harness.app.services().manage(db);
        harness.app.services().manage(std::make_shared<engine::SidecarProgram>(
            engine::SidecarProgram{testing::llama_server_binary(), {"--threads", "1"}}));
        harness.app.services().manage(std::make_shared<engine::EmbeddingEngineHandle>(harness.app));
        harness.bind(bind_semantic_search_commands);
    }

    // A destructor's body runs before the members are destroyed, so any llama-server a test
    // started is stopped while the app and the temporary folder still exist.
    ~SemanticSearchTest() override { platform::kill_all_children(); }

    // The tiny model installed as the default embedding model (row 3) with its table in use.
    void use_tiny_embedding_model()
    {
        // The model goes under the same data folder that the harness was given as its data path.
        testing::install_tiny_model(home / "data" / "models", testing::TinyModelInstall{.id = "tiny-embed"});
        // The old default is cleared first, so row 3 ends up as the only default. The 64
        // dimensions are the tiny model's vector width and must agree with the table created
        // below.
        exec(*db, "UPDATE embedding_models SET is_default = 0;"
                  "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
                  "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1)");
        // A failed ASSERT in a helper leaves only the helper, so the calling test would still run
        // on after the failure is recorded.
        ASSERT_TRUE(embeddings::create_vec_table_for_model(*db, 64));
    }

    // The path decides whether a document counts as a playbook, and the title is built from the id
    // so that hits can be checked against it. Arguments are pasted into the SQL as they stand, so
    // they must hold no single quote.
    void add_document(const std::string& id, const std::string& path)
    {
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" +
                      id + "', '" + path + "', 'name', 'h', 't', 'Title " + id + "')");
    }

    // A chunk without a section path, so its embedding text is its content lower-cased: searching
    // for that content finds it at distance 0.
    void add_chunk(const std::string& document_id, const std::string& content, std::optional<std::int64_t> id = {})
    {
        // Without an id SQLite assigns one; with an id a test can reuse a deleted chunk's number
        // or name its chunks in advance. The offsets 3 and 9 are fixed so that a hit's startOffset
        // and endOffset can be recognised.
        exec(*db, "INSERT INTO chunks (" + std::string(id ? "id, " : "") +
                      "document_id, chunk_index, content, content_hash, start_offset, end_offset) VALUES (" +
                      (id ? std::to_string(*id) + ", " : "") + "'" + document_id + "', 0, '" + content + "', 'h', 3, 9)");
    }

    // Calls the embedding step directly rather than through a command. It needs the default model
    // and its vector table, so use_tiny_embedding_model comes first.
    void embed(const std::string& document_id)
    {
        auto embedded = embeddings::run_embed_document_chunks(harness.app, *db, document_id, std::nullopt);
        ASSERT_TRUE(embedded) << embedded.error().message();
    }

    // Replaces rather than inserts, because the status test has already stored another value under
    // the same key.
    void switch_indexing_on() { exec(*db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', 'true')"); }

    std::vector<std::int64_t> hit_ids(const nlohmann::json& hits)
    {
        std::vector<std::int64_t> ids;
        for (const auto& hit : hits)
            ids.push_back(hit["chunkId"].get<std::int64_t>());
        return ids;
    }

    // Declared first, so the log capture is constructed before the app and destroyed after it.
    testing::LogCapture logs;
    testing::TempDir home;
    testing::DispatchHarness harness;
    std::shared_ptr<Database> db;
};

TEST_F(SemanticSearchTest, StatusAnswersTellAnEmptyResultFromAMissingService)
{
    // Indexing off: nothing is looked at, not even the model, which is not installed.
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "payment"}}), kNoResults);
    // Only the exact lower-case text switches indexing on: with 'TRUE' the answer is still the
    // empty "ok" one.
    exec(*db, "INSERT INTO settings (key, value) VALUES ('indexing_enabled', 'TRUE')");
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "payment"}}), kNoResults);
    EXPECT_TRUE(logs.lines().empty() || !logs.contains("search_chunks"));

    switch_indexing_on();
    // The database already names bge-m3 as its default model, but its files are not in the
    // temporary home, so the provider cannot be created.
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "payment"}}), kUnavailable);
    EXPECT_TRUE(logs.contains("ostrel_lib::commands::indexing: search_chunks: failed to create provider: embedding model "
                              "'bge-m3' is not downloaded — open Settings → Models"));
    // With no default row left, the caller gets the same answer as before; only the log line tells
    // the two causes apart.
    exec(*db, "UPDATE embedding_models SET is_default = 0");
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "payment"}}), kUnavailable);
    EXPECT_TRUE(logs.contains("search_chunks: no embedding model: No default embedding model: Query returned no rows"));

    // The model installed, but nothing embedded yet: an empty result, and "ok".
    use_tiny_embedding_model();
    // Earlier steps logged search_chunks failures, so the capture is emptied before checking that
    // this search logs none.
    logs.clear();
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "payment"}, {"limit", nullptr}}), kNoResults);
    EXPECT_FALSE(logs.contains("search_chunks"));

    // A negative limit is refused while the arguments are read, as an error rather than as a
    // status answer.
    EXPECT_EQ(harness.refusal("search_chunks", {{"query", "payment"}, {"limit", -1}}),
              "invalid args `limit` for command `search_chunks`: invalid value: integer `-1`, expected u64");
    // The page's key order.
    EXPECT_EQ(search::to_json(search::ChunkSearchResponse{}).dump(), R"({"results":[],"status":"ok"})");
}

TEST_F(SemanticSearchTest, AnEmbeddedChunkIsFoundByItsOwnTextButNeverInAPlaybook)
{
    use_tiny_embedding_model();
    switch_indexing_on();
    add_document("doc-1", "/w/terms.md");
    add_chunk("doc-1", "The buyer pays within thirty days of the invoice date.");
    add_chunk("doc-1", "Goods are delivered to the address in the order.");
    // The mixed case of the ending checks that playbooks are recognised whatever the letter case.
    add_document("doc-pb", "/w/terms.PlayBook.md");
    // The same text as doc-1's first chunk, so it would tie for the best place if playbooks were
    // not left out.
    add_chunk("doc-pb", "The buyer pays within thirty days of the invoice date.");
    add_document("doc-dot", "/w/.playbook.md"); // a file named only .playbook.md is no playbook
    add_chunk("doc-dot", "Goods are delivered to the address in the order.");
    for (const char* document : {"doc-1", "doc-pb", "doc-dot"})
        embed(document);
    const auto first = scalar(*db, "SELECT id FROM chunks WHERE document_id = 'doc-1' ORDER BY id LIMIT 1");

    // The query is all capitals while the stored chunk is mixed case; they meet because the text
    // is lower-cased before embedding.
    const auto answer = harness.answer("search_chunks", {{"query", "THE BUYER PAYS WITHIN THIRTY DAYS OF THE INVOICE DATE."}});
    ASSERT_EQ(answer["status"], "ok");
    const auto& results = answer["results"];
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0]["chunkId"], first);
    // The score is 1 minus the distance, so this asks for a distance under 0.001 and leaves room
    // for rounding in the model's vectors.
    EXPECT_GT(results[0]["score"].get<double>(), 0.999);
    EXPECT_EQ(results[0]["matchType"], "vector");
    EXPECT_EQ(results[0]["documentTitle"], "Title doc-1");
    EXPECT_EQ(results[0]["startOffset"], 3);
    for (const auto& hit : results) {
        EXPECT_NE(hit["documentId"], "doc-pb");
        // The small allowance covers 32-bit rounding: 1.0F - 0.6F is about 0.39999998, just under
        // 0.4.
        EXPECT_GE(hit["score"].get<double>(), 0.4 - 1e-7);
        EXPECT_LE(hit["score"].get<double>(), 1.0);
    }
    // Letter case makes no difference.
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "the buyer pays within thirty days of the invoice date."}}), answer);

    // The vector table's own bound on the count.
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "goods"}, {"limit", 0}}), kNoResults);
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "goods"}, {"limit", 4096}})["status"], "ok");
    // A count above 4096 makes the vector query fail, and the caller sees service_unavailable
    // rather than a shortened list.
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "goods"}, {"limit", 5000}}), kUnavailable);
    EXPECT_TRUE(logs.contains("search_chunks: vector search failed: "));
}

TEST_F(SemanticSearchTest, AVectorLeftByADeletedChunkIsNeverAHitOfTheChunkThatTookItsId)
{
    use_tiny_embedding_model();
    switch_indexing_on();
    add_document("doc-1", "/w/a.md");
    add_document("doc-2", "/w/b.md");
    // The id is given explicitly so that a later chunk can take the same one.
    add_chunk("doc-1", "Confidential information stays confidential.", 500);
    embed("doc-1");
    // The chunk goes (its embedding row with it, its vector stays); a new chunk takes its id.
    exec(*db, "DELETE FROM chunks WHERE id = 500");
    add_chunk("doc-2", "Something else entirely.", 500);
    // Confirms the situation under test: the old vector is still stored under id 500, which now
    // belongs to doc-2's chunk.
    ASSERT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64 WHERE chunk_id = 500"), 1);

    // The query equals the deleted text, so the leftover vector lies at distance 0 and chunk 500
    // exists. What keeps it out is the missing chunk_embeddings row.
    EXPECT_EQ(harness.answer("search_chunks", {{"query", "Confidential information stays confidential."}}), kNoResults);
    EXPECT_FALSE(search::document_has_embeddings(*db, "doc-2"));
    // Once embedded, the chunk is found by its own text.
    embed("doc-2");
    const auto results = harness.answer("search_chunks", {{"query", "Something else entirely."}})["results"];
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0]["documentId"], "doc-2");
    EXPECT_TRUE(search::document_has_embeddings(*db, "doc-2"));
}

// Vectors of known cosine distances to the query [1, 0] in a 2-wide table.
class KnownDistances : public SemanticSearchTest {
protected:
    KnownDistances()
    {
        // The base constructor has already opened the database, so the table can be made here. No
        // model is involved: vectors are written by hand and the search functions are called
        // directly.
        exec(*db, "CREATE VIRTUAL TABLE vec_chunks_2 USING vec0(chunk_id INTEGER PRIMARY KEY, embedding FLOAT[2] "
                  "distance_metric=cosine)");
        add_document("doc-a", "/w/a.md");
        add_document("doc-b", "/w/b.md");
        add_document("doc-p", "/w/p.PLAYBOOK.MD");
        at_distance(1, "doc-a", 0.0F);
        at_distance(2, "doc-a", 0.59F);
        at_distance(3, "doc-a", 0.61F);
        add_vector(4, "doc-a", {0.0F, 0.0F}, true); // a zero vector has no distance
        add_vector(5, "doc-b", {1.0F, 0.0F}, false); // a vector without its embedding row
        at_distance(6, "doc-b", 0.0F);
        at_distance(7, "doc-p", 0.0F);
    }

    // Cosine distance is 1 minus the cosine, and for a unit vector [c, s] against [1, 0] the
    // cosine is c. So distance 0.59 gives c = 0.41 and s = sqrt(1 - 0.1681), about 0.912.
    // Distances must lie between 0 and 2, or the root has no real value.
    void at_distance(std::int64_t id, const std::string& document, float distance)
    {
        const float cosine = 1.0F - distance;
        add_vector(id, document, {cosine, std::sqrt(1.0F - cosine * cosine)}, true);
    }
    // Stores the chunk, then its vector, and the chunk_embeddings row only when recorded is true.
    // add_chunk reaches the database through db, so it runs before the connection is taken here;
    // the last insert uses the connection already held.
    void add_vector(std::int64_t id, const std::string& document, std::vector<float> vector, bool recorded)
    {
        add_chunk(document, "chunk " + std::to_string(id), id);
        auto connection = db->lock();
        auto insert = connection->prepare("INSERT INTO vec_chunks_2 (chunk_id, embedding) VALUES (?1, ?2)");
        ASSERT_TRUE(insert && insert->bind(1, id) && insert->bind_floats(2, vector) && insert->execute());
        if (recorded)
            exec(*connection, "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (" +
                                  std::to_string(id) + ", 1, 'vec_chunks_2')");
    }
    // Leaves out the last argument, so the default distance bound applies. On an error the test is
    // marked failed and an empty list comes back.
    std::vector<search::NearestChunk> nearest(std::uint64_t limit, std::optional<std::string> document = {})
    {
        auto found = search::vector_search_chunks(*db, VecTableName::parse("vec_chunks_2").value(), {1.0F, 0.0F}, limit,
                                                  document);
        EXPECT_TRUE(found) << found.error().message();
        return found.value_or(std::vector<search::NearestChunk>{});
    }
    static std::vector<std::int64_t> ids(const std::vector<search::NearestChunk>& pairs)
    {
        std::vector<std::int64_t> out;
        for (const auto& pair : pairs)
            out.push_back(pair.chunk_id);
        return out;
    }
};

TEST_F(KnownDistances, OnlyRecordedVectorsWithinTheBoundAreCandidates)
{
    auto all = nearest(10);
    std::vector<std::int64_t> found = ids(all);
    // Only the three tied ids are sorted; the fourth keeps its place, so the check still proves
    // that chunk 2 comes last.
    std::sort(found.begin(), found.begin() + 3); // 1, 6 and 7 lie at the same distance
    // Chunk 3 is beyond the bound at 0.61, 4 is a zero vector and 5 has no embedding row. Chunk 7
    // is still here although it is in a playbook: this stage does not look at paths, the loading
    // of the hits does.
    EXPECT_EQ(found, (std::vector<std::int64_t>{1, 6, 7, 2}));
    EXPECT_NEAR(all.back().distance, 0.59F, 1e-5);
    EXPECT_EQ(ids(nearest(10, "doc-a")), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(nearest(0).empty());

    // The hits: the playbook left out, scores from the distances, equal scores in the rows' order.
    auto hits = search::load_chunks_by_ids(*db, {{6, 0.0F}, {2, 0.59F}, {7, 0.0F}, {1, -0.01F}, {999, 0.0F}});
    ASSERT_TRUE(hits) << hits.error().message();
    // Five pairs go in and three hits come out: 7 belongs to a playbook and 999 has no chunk row.
    ASSERT_EQ(hits->size(), 3U);
    // Chunks 1 and 6 both score 1, and 1 comes first although 6 was passed first, so ties do not
    // follow the order of the input.
    EXPECT_EQ((*hits)[0].chunk_id, 1);
    EXPECT_EQ((*hits)[0].score, 1.0F) << "a distance just below 0 scores 1";
    EXPECT_EQ((*hits)[1].chunk_id, 6);
    EXPECT_EQ((*hits)[2].chunk_id, 2);
    EXPECT_EQ((*hits)[2].score, 1.0F - 0.59F);
    EXPECT_EQ(to_json((*hits)[0]).dump(),
              R"({"chunkId":1,"documentId":"doc-a","documentTitle":"Title doc-a","filePath":"/w/a.md",)"
              R"("content":"chunk 1","sectionPath":null,"startOffset":3,"endOffset":9,"score":1.0,"matchType":"vector"})");
    // Widened to a double, 0.4F would print as 0.4000000059604645.
    ChunkSearchHit bound;
    bound.score = 0.4F;
    EXPECT_EQ(to_json(bound)["score"].dump(), "0.4") << "the shortest form of the 32-bit float";

    // Without a bound the nearest are ranked and only the limit cuts them; a zero vector never counts.
    auto unbounded = search::vector_search_chunks(*db, VecTableName::parse("vec_chunks_2").value(), {1.0F, 0.0F}, 10,
                                                  std::nullopt, std::nullopt);
    ASSERT_TRUE(unbounded) << unbounded.error().message();
    // These are 1, 6 and 7 at distance 0, then 2 at 0.59 and 3 at 0.61. The zero vector 4 and the
    // unrecorded 5 stay out even without a bound.
    EXPECT_EQ(ids(*unbounded).size(), 5U);
    EXPECT_EQ(ids(*unbounded).back(), 3);
    EXPECT_EQ(ids(*search::vector_search_chunks(*db, VecTableName::parse("vec_chunks_2").value(), {1.0F, 0.0F}, 2,
                                               std::nullopt, std::nullopt))
                  .size(),
              2U);
}

TEST(MatchDistanceBound, TheBoundHoldsForTheFamiliesItWasSetFor)
{
    // Names are matched by family, with or without an organisation prefix and in any letter case,
    // as the GTE row shows. An empty optional means that no bound applies.
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"bge-m3", search::kMaxMatchDistance},
        {"nomic-embed-text-v1.5", search::kMaxMatchDistance},
        {"intfloat__e5-small-v2", search::kMaxMatchDistance},
        {"Org__GTE-Small-GGUF", search::kMaxMatchDistance},
        {"sentence-transformers__all-MiniLM-L6-v2", std::nullopt},
        {"sentence-transformers__multi-qa-MiniLM-L6-cos-v1", std::nullopt},
        {"tiny-embed", std::nullopt},
    };
    for (const auto& [name, bound] : cases)
        EXPECT_EQ(search::match_distance_bound(name), bound) << name;
}

TEST_F(KnownDistances, NeighboursInOtherDocumentsAreChosenInsideTheVectorQuery)
{
    // Ten more chunks of doc-a at distance 0: a cut to 3 rows before the document test would
    // leave none of doc-b's.
    for (std::int64_t id = 10; id < 20; ++id)
        at_distance(id, "doc-a", 0.0F);
    // Eleven recorded chunks of doc-a now lie at distance 0, beside 6 of doc-b and 7 of the
    // playbook, so the limit of 3 could easily be used up by rows that must not be returned.
    auto hits = search::nearest_chunks_in_other_documents(*db, VecTableName::parse("vec_chunks_2").value(), {1.0F, 0.0F},
                                                          1, "doc-a", 3);
    ASSERT_TRUE(hits) << hits.error().message();
    ASSERT_EQ(hits->size(), 1U) << "doc-b's one recorded chunk; the playbook and the unrecorded vector never";
    EXPECT_EQ((*hits)[0].chunk_id, 6);
    // Neighbours are marked "semantic", while hits of search_chunks are marked "vector".
    EXPECT_EQ((*hits)[0].match_type, "semantic");
    EXPECT_EQ((*hits)[0].document_title, "Title doc-b");
}

TEST_F(SemanticSearchTest, SimilarChunksAreTheNearestOfOtherDocuments)
{
    use_tiny_embedding_model();
    add_document("doc-a", "/w/a.md");
    add_document("doc-b", "/w/b.md");
    add_document("doc-p", "/w/c.playbook.md");
    // Twelve copies are more than both the limit of 3 and the default of 10, so the source
    // document's own chunks could fill either if they were not excluded.
    for (int copy = 0; copy < 12; ++copy)
        add_chunk("doc-a", "Either party may terminate this agreement with notice.");
    add_chunk("doc-b", "Either party may terminate this agreement with notice.");
    add_chunk("doc-p", "Either party may terminate this agreement with notice.");
    for (const char* document : {"doc-a", "doc-b", "doc-p"})
        embed(document);
    const auto source = scalar(*db, "SELECT MIN(id) FROM chunks WHERE document_id = 'doc-a'");
    const auto in_b = scalar(*db, "SELECT id FROM chunks WHERE document_id = 'doc-b'");

    // Not indexed: the switch is not consulted.
    const auto hits = harness.answer("find_similar_chunks", {{"chunkId", source}, {"limit", 3}});
    ASSERT_EQ(hits.size(), 1U) << hits.dump();
    EXPECT_EQ(hits[0]["chunkId"], in_b);
    EXPECT_EQ(hits[0]["matchType"], "semantic");
    EXPECT_GT(hits[0]["score"].get<double>(), 0.999);
    // Seen from doc-b, the twelve copies in doc-a are all candidates, and the default limit cuts
    // them to 10.
    EXPECT_EQ(harness.answer("find_similar_chunks", {{"chunkId", in_b}}).size(), 10U) << "the default limit";

    EXPECT_EQ(harness.refusal("find_similar_chunks", {{"chunkId", 999999}}), "Chunk not found: Query returned no rows");
}

TEST_F(SemanticSearchTest, AModelIsReadyWhenItIsInstalledForEmbeddings)
{
    const auto models = home / "data" / "models";
    testing::install_tiny_model(models, testing::TinyModelInstall{.id = "tiny-embed"});
    testing::install_tiny_model(models, testing::TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    // install_tiny_model returns a path, which is deleted at once: the model was installed, but a
    // file of it is now missing.
    std::filesystem::remove(testing::install_tiny_model(models, testing::TinyModelInstall{.id = "tiny-gone"}));
    // Not the default model, and no server runs.
    EXPECT_EQ(harness.answer("is_embedding_model_ready", {{"modelName", "tiny-embed"}}), true);
    // Three different reasons for false: installed for another role, file gone, never installed.
    for (const char* name : {"tiny-chat", "tiny-gone", "no-such-model"})
        EXPECT_EQ(harness.answer("is_embedding_model_ready", {{"modelName", name}}), false) << name;
    // The engine handle reports no process, so asking about readiness did not start the server.
    EXPECT_FALSE(harness.app.services().try_get<engine::EmbeddingEngineHandle>()->running_pid());
}

} // namespace
} // namespace ostrel
