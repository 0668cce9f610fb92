/*
 * Moves jobs through the indexing_queue table: the enqueues put them in as 'pending',
 * claim_next_job turns one into 'processing', and complete_job or fail_job closes it. Three ways
 * lead back to 'pending': a retry from 'failed', and a requeue or a stuck reset from 'processing'.
 * The single enqueue merges into a pending job through its conflict clause, while the two bulk
 * enqueues skip documents that already have an open job of that operation.
 */
#include "indexing_queue/indexing_queue.hpp"

#include <array>

#include "database/database.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::indexing {

namespace {

// RETURNING gives the row that now stands for the request: the new one, or the pending job it
// merged into. The connection's last inserted row id would be the previous insert's on a merge,
// possibly of another table.
constexpr const char* kEnqueue =
    "INSERT INTO indexing_queue (document_id, operation, priority, model_id, status) "
    "VALUES (?1, ?2, ?3, ?4, 'pending') "
    "ON CONFLICT(document_id, operation) WHERE status = 'pending' DO UPDATE SET "
    "priority = MAX(priority, excluded.priority), model_id = COALESCE(excluded.model_id, model_id) "
    "RETURNING id";

// LIKE ignores the case of ASCII letters, so the root pattern alone would also take a sibling
// folder spelt in another case; the substr test keeps exactly the paths under the root. The
// playbook test keeps its case-blind LIKE on purpose: ".PLAYBOOK.md" is a playbook as well.
constexpr const char* kEnqueueUnchunked =
    "INSERT INTO indexing_queue (document_id, operation, priority, status) "
    "SELECT d.id, 'chunk', ?1, 'pending' FROM document_index d LEFT JOIN chunks c ON d.id = c.document_id "
    "WHERE c.id IS NULL AND d.file_path LIKE ?2 ESCAPE '\\' AND substr(d.file_path, 1, length(?3)) = ?3 "
    "AND d.file_path NOT LIKE '%/.config/%' "
    "AND NOT (d.file_path LIKE '%.playbook.md' AND d.file_path NOT LIKE '%/.playbook.md') "
    "AND d.id NOT IN (SELECT document_id FROM indexing_queue WHERE operation = 'chunk' AND status IN ('pending', "
    "'processing'))";

// Starts from the chunks, so a document without any gets no job, and DISTINCT folds its unembedded
// chunks into one row: 3 such chunks give one job. Only a 'pending' or 'processing' embed job
// holds a document back; a completed or failed one does not.
constexpr const char* kEnqueueUnembedded =
    "INSERT INTO indexing_queue (document_id, operation, priority, model_id, status) "
    "SELECT DISTINCT c.document_id, 'embed', ?1, ?2, 'pending' FROM chunks c JOIN document_index d ON c.document_id = "
    "d.id LEFT JOIN chunk_embeddings ce ON c.id = ce.chunk_id WHERE ce.chunk_id IS NULL AND d.file_path LIKE ?3 "
    "ESCAPE '\\' AND substr(d.file_path, 1, length(?4)) = ?4 AND c.document_id NOT IN (SELECT document_id FROM "
    "indexing_queue WHERE operation = 'embed' AND status IN ('pending', 'processing'))";

// A priority 10 job goes before an older one of priority 0; among equals the older created_at
// wins. With nothing pending the subquery is NULL, which matches no id, so no row comes back.
// RETURNING gives the values after the update, thus status 'processing' and the raised attempts.
constexpr const char* kClaim =
    "UPDATE indexing_queue SET status = 'processing', started_at = datetime('now'), attempts = attempts + 1 "
    "WHERE id = (SELECT id FROM indexing_queue WHERE status = 'pending' ORDER BY priority DESC, created_at ASC "
    "LIMIT 1) RETURNING id, document_id, operation, priority, status, model_id, error_message, attempts, "
    "created_at, started_at, completed_at";

// For statements whose only parameter is the job id. The number of changed rows is dropped, so an
// unknown id, or a job whose status the WHERE clause rules out, still gives success.
Result<void> run_on_job(Database& database, std::string_view sql, std::int64_t id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(sql));
    OSTREL_TRY_VOID(statement.bind(1, id));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<IndexingJob> read_job(const Statement& row)
{
    // Columns are read by position, so these indexes and the RETURNING list of kClaim must change
    // together.
    IndexingJob job;
    job.id = OSTREL_TRY(row.get<std::int64_t>(0));
    job.document_id = OSTREL_TRY(row.get<std::string>(1));
    job.operation = OSTREL_TRY(row.get<std::string>(2));
    job.priority = OSTREL_TRY(row.get<std::int32_t>(3));
    job.status = OSTREL_TRY(row.get<std::string>(4));
    job.model_id = OSTREL_TRY(row.get<std::optional<std::int64_t>>(5));
    job.error_message = OSTREL_TRY(row.get<std::optional<std::string>>(6));
    job.attempts = OSTREL_TRY(row.get<std::int32_t>(7));
    job.created_at = OSTREL_TRY(row.get<std::optional<std::string>>(8));
    job.started_at = OSTREL_TRY(row.get<std::optional<std::string>>(9));
    job.completed_at = OSTREL_TRY(row.get<std::optional<std::string>>(10));
    return job;
}

} // namespace

JobPriority normalize_priority(std::int64_t priority)
{
    // Tested from the top down, so the first bound reached decides: 17 misses 20 and gives Opened,
    // while 4 and -3 fall through to Bulk.
    if (priority >= 20)
        return JobPriority::Immediate;
    if (priority >= 15)
        return JobPriority::Opened;
    if (priority >= 10)
        return JobPriority::Modified;
    if (priority >= 5)
        return JobPriority::Background;
    return JobPriority::Bulk;
}

Result<std::int64_t> enqueue_indexing_job(Database& database, std::string_view document_id,
                                          std::string_view operation, std::int64_t priority,
                                          std::optional<std::int64_t> model_id)
{
    // The temporary from lock() lives to the end of the full expression, so the lock is held for
    // the whole inner call.
    return enqueue_indexing_job(*database.lock(), document_id, operation, priority, model_id);
}

Result<std::int64_t> enqueue_indexing_job(Connection& connection, std::string_view document_id,
                                          std::string_view operation, std::int64_t priority,
                                          std::optional<std::int64_t> model_id)
{
    // The conflict clause covers pending rows only, so a request made while the same job is
    // 'processing' adds a second row. A merge keeps the larger priority, and the old model if none
    // is given: a job of priority 5 with model 2, asked for again with 10 and no model, becomes
    // priority 10 with model 2.
    auto statement = OSTREL_TRY(connection.prepare(kEnqueue));
    OSTREL_TRY_VOID(statement.bind_all(document_id, operation, priority, model_id));
    if (!OSTREL_TRY(statement.step()))
        return fail("Query returned no rows");
    // The id has to be read while the row is current, before the next step leaves it.
    const std::int64_t id = OSTREL_TRY(statement.get<std::int64_t>(0));
    OSTREL_TRY(statement.step()); // runs the statement to its end
    return id;
}

Result<std::int64_t> schedule_indexing_job(Database& database, std::string_view document_id,
                                           std::string_view operation, JobPriority priority,
                                           std::optional<std::int64_t> model_id)
{
    return enqueue_indexing_job(database, document_id, operation, priority_value(priority), model_id);
}

Result<std::int64_t> enqueue_unchunked_documents(Database& database, const std::vector<std::string>& roots,
                                                 std::int64_t priority)
{
    auto connection = database.lock();
    std::int64_t added = 0;
    for (const auto& root : roots) {
        // A document under two nested roots is queued and counted once: the job added for the
        // first root is already pending when the statement for the second one runs.
        const FolderLikePattern folder = build_folder_like_pattern(root);
        auto statement = OSTREL_TRY(connection->prepare(kEnqueueUnchunked));
        OSTREL_TRY_VOID(statement.bind_all(priority, folder.pattern, folder.prefix));
        added += OSTREL_TRY(statement.execute());
    }
    return added;
}

Result<std::int64_t> enqueue_unembedded_documents(Database& database, const std::vector<std::string>& roots,
                                                  std::int64_t priority, std::int64_t model_id)
{
    auto connection = database.lock();
    std::int64_t added = 0;
    for (const auto& root : roots) {
        const FolderLikePattern folder = build_folder_like_pattern(root);
        auto statement = OSTREL_TRY(connection->prepare(kEnqueueUnembedded));
        // The model id is parameter 2 here, so the pattern and the prefix come one place later
        // than in the chunk statement.
        OSTREL_TRY_VOID(statement.bind_all(priority, model_id, folder.pattern, folder.prefix));
        added += OSTREL_TRY(statement.execute());
    }
    return added;
}

Result<std::int64_t> schedule_embedding_for_roots(Database& database, std::int64_t priority,
                                                  const std::vector<std::string>& roots, std::int64_t model_id)
{
    if (roots.empty())
        return 0;
    return enqueue_unembedded_documents(database, roots, priority, model_id);
}

Result<std::optional<IndexingJob>> claim_next_job(Database& database)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(kClaim));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<IndexingJob>();
    // The job is copied out of the row before the last step, for the same reason as the id in
    // enqueue_indexing_job.
    auto job = OSTREL_TRY(read_job(statement));
    OSTREL_TRY(statement.step()); // runs the statement to its end
    return std::optional<IndexingJob>(std::move(job));
}

Result<void> complete_job(Database& database, std::int64_t id)
{
    return run_on_job(database, "UPDATE indexing_queue SET status = 'completed', completed_at = datetime('now') WHERE id = ?1",
                      id);
}

Result<void> fail_job(Database& database, std::int64_t id, std::string_view error_message)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE indexing_queue SET status = 'failed', error_message = ?2, completed_at = datetime('now') WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind_all(id, error_message));
    OSTREL_TRY(statement.execute());
    return ok();
}

Result<void> retry_failed_job(Database& database, std::int64_t id)
{
    // created_at is not touched, so the job keeps its place among equals; with attempts at 2, the
    // next claim makes it 3.
    return run_on_job(database,
                      "UPDATE indexing_queue SET status = 'pending', error_message = NULL, started_at = NULL, "
                      "completed_at = NULL WHERE id = ?1 AND status = 'failed'",
                      id);
}

Result<void> requeue_interrupted_job(Database& database, std::int64_t id)
{
    // Takes back the claim's increment, for example 2 to 1, with 0 as the floor. The status test
    // leaves a job alone whose outcome is already recorded.
    return run_on_job(database,
                      "UPDATE indexing_queue SET status = 'pending', started_at = NULL, attempts = MAX(attempts - 1, 0) "
                      "WHERE id = ?1 AND status = 'processing'",
                      id);
}

Result<std::int64_t> reset_stuck_jobs(Database& database, std::int64_t minutes)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare(
        "UPDATE indexing_queue SET status = 'pending', started_at = NULL "
        "WHERE status = 'processing' AND started_at < datetime('now', ?1)"));
    // 30 gives the modifier "-30 minutes". started_at and the bound are both datetime() texts,
    // which sort in time order, so the < in the statement compares times.
    OSTREL_TRY_VOID(statement.bind(1, "-" + std::to_string(minutes) + " minutes"));
    return statement.execute();
}

Result<QueueStats> get_queue_counts(Database& database)
{
    auto connection = database.lock();
    QueueStats stats;
    // Each entry pairs a statement with the field of stats it fills; a failing count returns its
    // error and no partial result.
    const std::array<std::pair<const char*, std::int64_t*>, 4> counts = {{
        {"SELECT COUNT(*) FROM indexing_queue WHERE status = 'pending'", &stats.pending},
        {"SELECT COUNT(*) FROM indexing_queue WHERE status = 'processing'", &stats.processing},
        {"SELECT COUNT(*) FROM indexing_queue WHERE status = 'completed'", &stats.completed},
        {"SELECT COUNT(*) FROM indexing_queue WHERE status = 'failed'", &stats.failed},
    }};
    for (const auto& [sql, count] : counts)
        *count = OSTREL_TRY(connection->query_int64(sql));
    return stats;
}

} // namespace ostrel::indexing
