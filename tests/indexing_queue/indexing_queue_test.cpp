// The statements of the indexing queue on a real database file, opened and migrated as start-up
// does: each case acts on a fresh file with a few indexed documents and reads back what the
// queue then holds.

#include "indexing_queue/indexing_queue.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::indexing {
namespace {

using testing::column;
using testing::exec;
using testing::scalar;

// Id and path are what the queue statements tell documents apart by here; the remaining columns
// hold the same filler for every document. Both strings are spliced into the SQL as they stand, so
// they must hold no single quote.
void add_document(Database& database, const std::string& id, const std::string& path)
{
    exec(database, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                   "VALUES ('" + id + "', '" + path + "', 'f.md', 'h', '2026-01-01', 'T')");
}

// The content hash is made from the index alone, so chunk 0 of two documents carries the same
// 'hash0'. No row goes into chunk_embeddings, so a chunk added here counts as lacking a vector
// until a case inserts that row itself.
void add_chunk(Database& database, const std::string& document_id, int index)
{
    exec(database, "INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + document_id +
                       "', " + std::to_string(index) + ", 'text', 'hash" + std::to_string(index) + "')");
}

// The comma goes in once something has been written, so an empty list gives "". An empty first
// value leaves no trace either: {"", "a"} gives "a".
std::string joined(const std::vector<std::string>& values)
{
    std::string out;
    for (const auto& value : values)
        out += (out.empty() ? "" : ",") + value;
    return out;
}

// The queue as "document:operation:status:priority:attempts" per row, in id order.
std::string queue_rows(Database& database)
{
    // The order by id puts rows in the order they were queued. Cases with two rows for one
    // document need it: "a:embed:processing:5:1,a:embed:pending:5:0" is the older job first.
    return joined(column(database, "SELECT document_id || ':' || operation || ':' || status || ':' || priority || ':' "
                                   "|| attempts FROM indexing_queue ORDER BY id"));
}

// Claims the next job, which changes the queue, so the order of calls matters; several cases call
// it just to move a job to processing. The attempts shown are those after the claim was counted,
// so a first claim of a reads "a@1".
std::string claimed(Database& database)
{
    auto job = claim_next_job(database);
    if (!job)
        return "error " + job.error().message();
    // The answer has two layers: a Result, and inside it a job that may be absent. An empty queue
    // is a success without a job and must be told from an error before the double dereference
    // below.
    if (!*job)
        return "none";
    return (*job)->document_id + "@" + std::to_string((*job)->attempts);
}

// Puts an id, a count or a failure into the same string, so a case can compare any of them with
// plain text. A statement that fails by surprise then shows its message in the mismatch.
template <class T>
std::string value_or_error(const Result<T>& result)
{
    return result ? std::to_string(*result) : "error " + result.error().message();
}

// One scenario and the text it must produce. A case reports through a single string, so ids,
// counts and rows are strung together by the lambda in the order the expected text lists them.
struct QueueCase {
    const char* name;
    // Acts on the database (documents a, b, c are indexed) and says what it saw.
    std::function<std::string(Database&)> act;
    std::string expected;
};

// The lambdas capture nothing and run later, in the test's loop. Each gets its own new database,
// so job ids start at 1 and a case may state them outright.
const std::vector<QueueCase> kCases = {
    {"a merge keeps the first row's id and age and takes the highest priority",
     [](Database& db) {
         // Three calls for the same document and operation must land on one row, hence "111": id 1
         // three times. The age is set back after the first call so that a merge that rewrote
         // created_at would show. Priorities run 0, 15, 5: the second must raise the row and the
         // third must not lower it.
         auto first = enqueue_indexing_job(db, "a", "chunk", 0, std::nullopt);
         exec(db, "UPDATE indexing_queue SET created_at = '2000-01-01 00:00:00'");
         auto second = enqueue_indexing_job(db, "a", "chunk", 15, std::nullopt);
         auto third = enqueue_indexing_job(db, "a", "chunk", 5, std::nullopt);
         return value_or_error(first) + value_or_error(second) + value_or_error(third) + " " + queue_rows(db) + " " +
                joined(column(db, "SELECT created_at FROM indexing_queue"));
     },
     "111 a:chunk:pending:15:0 2000-01-01 00:00:00"},
    {"a merge answers its job's id, not the connection's last insert of another table",
     [](Database& db) {
         // This row takes id 1, so a's job gets 2. The inserts into settings stand between the
         // enqueue and the merge because a merge that updates a row inserts none: an id taken from
         // SQLite's last insert could then belong to another table.
         exec(db, "INSERT INTO indexing_queue (document_id, operation) VALUES ('b', 'chunk')");
         auto first = enqueue_indexing_job(db, "a", "embed", 5, std::nullopt);
         exec(db, "INSERT INTO settings (key, value) VALUES ('k1', 'v'), ('k2', 'v'), ('k3', 'v')");
         auto merged = schedule_indexing_job(db, "a", "embed", JobPriority::Opened, std::nullopt);
         return value_or_error(first) + " " + value_or_error(merged);
     },
     "2 2"},
    {"a model id given replaces the job's own, none keeps it",
     [](Database& db) {
         (void)enqueue_indexing_job(db, "a", "embed", 5, 2);
         (void)enqueue_indexing_job(db, "a", "embed", 5, std::nullopt);
         // Read between the calls, since the next one overwrites it: after 2 and then no model the
         // column still holds 2, and after 1 it holds 1. Both models need a row of their own, as a
         // model id without one is refused.
         auto kept = joined(column(db, "SELECT model_id FROM indexing_queue"));
         (void)enqueue_indexing_job(db, "a", "embed", 5, 1);
         return kept + " " + joined(column(db, "SELECT model_id FROM indexing_queue"));
     },
     "2 1"},
    {"a job under way does not stop a new pending one",
     [](Database& db) {
         (void)enqueue_indexing_job(db, "a", "embed", 5, std::nullopt);
         (void)claimed(db);
         (void)enqueue_indexing_job(db, "a", "embed", 5, std::nullopt);
         // A pending row is what an enqueue merges into. The claim has moved the first job to
         // processing, so the second enqueue adds a row with attempts 0 beside the one with 1.
         return queue_rows(db);
     },
     "a:embed:processing:5:1,a:embed:pending:5:0"},
    {"a document or model without a row is refused and adds nothing",
     [](Database& db) {
         // The two refusals are kept apart: "ghost" fails on the document, while the next call
         // uses the indexed document a, so that the model 99 is its one possible fault. The
         // expected text ends after "; " because the queue has no rows.
         const std::string document = value_or_error(enqueue_indexing_job(db, "ghost", "chunk", 5, std::nullopt));
         const std::string model = value_or_error(enqueue_indexing_job(db, "a", "embed", 5, 99));
         return document + "; " + model + "; " + queue_rows(db);
     },
     "error FOREIGN KEY constraint failed; error FOREIGN KEY constraint failed; "},
    {"claims go by priority, then by age",
     [](Database& db) {
         // a is the oldest but has the lowest priority, so it must come last. b and c tie on 10
         // and are settled by created_at, where 't2' sorts before 't3' as text.
         for (auto [doc, priority, created] : {std::tuple{"a", 0, "t1"}, {"b", 10, "t2"}, {"c", 10, "t3"}}) {
             (void)enqueue_indexing_job(db, doc, "chunk", priority, std::nullopt);
             exec(db, std::string("UPDATE indexing_queue SET created_at = '") + created + "' WHERE document_id = '" +
                          doc + "'");
         }
         std::string order;
         // One claim more than there are jobs, so the last answer shows what an emptied queue
         // gives.
         for (int claim = 0; claim < 4; ++claim)
             order += (claim ? " " : "") + claimed(db);
         return order;
     },
     "b@1 c@1 a@1 none"},
    {"a claim counts an attempt; a requeue takes it back, a failure and retry keep it",
     [](Database& db) {
         // The attempts run 1, back to 0 by the requeue, 1 by the second claim, still 1 after
         // failure and retry, then 2. The claims therefore read a@1, a@1, a@2.
         auto id = *enqueue_indexing_job(db, "a", "chunk", 5, std::nullopt);
         std::string seen = claimed(db);
         (void)requeue_interrupted_job(db, id);
         seen += " " + claimed(db);
         (void)fail_job(db, id, "boom");
         seen += " " + joined(column(db, "SELECT error_message FROM indexing_queue"));
         (void)retry_failed_job(db, id);
         // A NULL joined with || would make the whole text NULL, so each column is replaced by '-'
         // on its own. "---" means that the retry cleared the error and both times.
         seen += " " + joined(column(db, "SELECT ifnull(error_message, '-') || ifnull(started_at, '-') || "
                                         "ifnull(completed_at, '-') FROM indexing_queue"));
         seen += " " + claimed(db);
         (void)complete_job(db, id);
         return seen + " " + queue_rows(db);
     },
     "a@1 a@1 boom --- a@2 a:chunk:completed:5:2"},
    {"outcomes on a missing id or a job in another state change nothing",
     [](Database& db) {
         // The job is still pending, so the requeue and the retry meet it in the wrong state,
         // while 999 names no job. All five calls have run before the loop looks at the first
         // outcome; each must succeed although it changed no row.
         auto id = *enqueue_indexing_job(db, "a", "chunk", 5, std::nullopt);
         for (auto outcome : {requeue_interrupted_job(db, id), retry_failed_job(db, id), complete_job(db, 999),
                              fail_job(db, 999, "x"), retry_failed_job(db, 999)})
             if (!outcome)
                 return outcome.error().message();
         return queue_rows(db);
     },
     "a:chunk:pending:5:0"},
    {"the start-up reset takes back jobs claimed before this second, attempts kept",
     [](Database& db) {
         (void)enqueue_indexing_job(db, "a", "chunk", 5, std::nullopt);
         (void)enqueue_indexing_job(db, "b", "chunk", 5, std::nullopt);
         (void)claimed(db);
         (void)claimed(db);
         // Both jobs are under way, and a's start alone is moved back. With an age of 0 the reset
         // takes a and leaves b, whose start is not earlier than the current second. The leading 1
         // is the number of jobs reset; a keeps its attempt, unlike after a requeue.
         exec(db, "UPDATE indexing_queue SET started_at = datetime('now', '-10 seconds') WHERE document_id = 'a'");
         const std::string reset = value_or_error(reset_stuck_jobs(db, 0));
         return reset + " " + queue_rows(db);
     },
     "1 a:chunk:pending:5:1,b:chunk:processing:5:1"},
    {"bulk chunking: under the root only, in its exact case; no playbooks, no .config, nothing queued twice",
     [](Database& db) {
         // Each id says why the document is in or out. The documents a, b and c that every case
         // starts with lie under /notes, outside both roots.
         add_document(db, "in", "/w/Docs/in.md");
         add_document(db, "nested", "/w/Docs/sub/nested.md");
         add_document(db, "other-case", "/w/docs/other.md");
         // This path begins with the characters "/w/Docs" without being inside that folder, so a
         // match on the bare prefix would let it in.
         add_document(db, "sibling", "/w/Docs2/x.md");
         add_document(db, "playbook", "/w/Docs/rules.PLAYBOOK.md");
         // Expected in the queue, unlike rules.PLAYBOOK.md above: a playbook has something in
         // front of the suffix, and the suffix counts in either case.
         add_document(db, "bare-suffix", "/w/Docs/.playbook.md");
         add_document(db, "config", "/w/Docs/.config/c.md");
         add_document(db, "chunked", "/w/Docs/chunked.md");
         add_chunk(db, "chunked", 0);
         add_document(db, "queued", "/w/Docs/queued.md");
         (void)enqueue_indexing_job(db, "queued", "chunk", 15, std::nullopt);
         // The roots overlap and one ends in a slash. nested.md lies under both and must still
         // give one job, for a total of 3.
         auto added = enqueue_unchunked_documents(db, {"/w/Docs/", "/w/Docs/sub"}, 0);
         // The filter leaves out the job queued above with 15. The count of 3 shows that the bulk
         // run did not count that document as added.
         return value_or_error(added) + " " +
                joined(column(db, "SELECT document_id FROM indexing_queue WHERE priority = 0 ORDER BY document_id"));
     },
     "3 bare-suffix,in,nested"},
    {"bulk embedding: one job per document with a chunk lacking a vector, under the root's exact case",
     [](Database& db) {
         add_document(db, "two-missing", "/w/Docs/a.md");
         add_chunk(db, "two-missing", 0);
         add_chunk(db, "two-missing", 1);
         add_document(db, "all-embedded", "/w/Docs/b.md");
         add_chunk(db, "all-embedded", 0);
         // Just the row in chunk_embeddings is written, without a vector. That is enough for the
         // chunk to count as embedded with model 1.
         exec(db, "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) SELECT id, 1, 'vec_chunks_1024' "
                  "FROM chunks WHERE document_id = 'all-embedded'");
         add_document(db, "other-case", "/w/DOCS/c.md");
         add_chunk(db, "other-case", 0);
         // Bulk embedding does take documents under .config, which bulk chunking leaves out, so
         // this one is in the expected rows.
         add_document(db, "config", "/w/Docs/.config/d.md");
         add_chunk(db, "config", 0);
         auto added = enqueue_unembedded_documents(db, {"/w/Docs"}, 0, 1);
         // The same call again finds its jobs still pending and adds none, which gives the 0 after
         // the 2.
         auto again = enqueue_unembedded_documents(db, {"/w/Docs"}, 0, 1);
         return value_or_error(added) + " " + value_or_error(again) + " " +
                joined(column(db, "SELECT document_id || ':' || model_id FROM indexing_queue ORDER BY document_id"));
     },
     "2 0 config:1,two-missing:1"},
    {"no roots queue nothing",
     [](Database& db) {
         // This document has no chunks, so it would be queued if an empty list of roots meant no
         // restriction.
         add_document(db, "in", "/w/Docs/in.md");
         const std::string chunked = value_or_error(enqueue_unchunked_documents(db, {}, 0));
         const std::string embedded = value_or_error(schedule_embedding_for_roots(db, 0, {}, 1));
         return chunked + " " + embedded + " " + queue_rows(db);
     },
     "0 0 "},
    {"counts by status",
     [](Database& db) {
         // Counted before anything is queued: the four counts of an empty table must come back as
         // zeros, summed here to one 0.
         auto empty = *get_queue_counts(db);
         (void)enqueue_indexing_job(db, "a", "chunk", 5, std::nullopt);
         (void)enqueue_indexing_job(db, "b", "chunk", 5, std::nullopt);
         (void)enqueue_indexing_job(db, "c", "chunk", 5, std::nullopt);
         (void)claimed(db);
         // Another operation on a makes a separate job, and it is failed without having been
         // claimed. With one of the three chunk jobs claimed, that leaves 2 pending, 1 processing,
         // 0 completed and 1 failed: "2101".
         auto id = *enqueue_indexing_job(db, "a", "embed", 0, std::nullopt);
         (void)fail_job(db, id, "x");
         auto counts = *get_queue_counts(db);
         return std::to_string(empty.pending + empty.processing + empty.completed + empty.failed) + " " +
                std::to_string(counts.pending) + std::to_string(counts.processing) + std::to_string(counts.completed) +
                std::to_string(counts.failed);
     },
     "0 2101"},
};

TEST(IndexingQueue, StatementsOnARealDatabase)
{
    testing::require_vector_extension();
    for (const QueueCase& c : kCases) {
        // Declared before the database so that it is destroyed after it: the connection is gone by
        // the time the directory object goes.
        testing::TempDir home;
        auto db = testing::open_or_die(home / "ostrel.db");
        // A database that does not open ends the whole test, while a mismatch below is recorded
        // under the case's name and the loop goes on.
        ASSERT_TRUE(db);
        for (const char* id : {"a", "b", "c"})
            add_document(*db, id, std::string("/notes/") + id + ".md");
        EXPECT_EQ(c.act(*db), c.expected) << c.name;
    }
}

// A number between two steps goes down to the lower one: 4 is Bulk, 7 Background, 14 Modified, 19
// Opened. Below 0 it stays at Bulk and above 20 at Immediate, so no number is refused.
TEST(IndexingQueue, PrioritiesComeOntoTheScale)
{
    const std::pair<std::int64_t, JobPriority> cases[] = {
        {-3, JobPriority::Bulk},     {0, JobPriority::Bulk},        {4, JobPriority::Bulk},
        {5, JobPriority::Background}, {7, JobPriority::Background}, {10, JobPriority::Modified},
        {14, JobPriority::Modified}, {15, JobPriority::Opened},     {19, JobPriority::Opened},
        {20, JobPriority::Immediate}, {25, JobPriority::Immediate}, {INT32_MIN, JobPriority::Bulk},
    };
    for (auto [given, expected] : cases)
        EXPECT_EQ(normalize_priority(given), expected) << given;
}

} // namespace
} // namespace ostrel::indexing
