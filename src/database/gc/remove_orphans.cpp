/*
 * Deletes rows that have lost their owner, and vector tables that are not in use, under a single
 * hold of the lock. The helpers take the locked connection instead of the database. Essential
 * statements pass their error up and end the pass, while trouble with the vector tables themselves
 * is tolerated and shows only in the counts. The active vector table is worked out once and used
 * twice: to clean its vectors and to spare it from being dropped.
 */
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/gc/file_presence.hpp"
#include "database/gc/garbage_collector.hpp"
#include "database/gc/quoted_text.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/orphan_conditions.hpp"
#include "database/vec_tables.hpp"

namespace ostrel {

namespace {

Result<std::uint64_t> delete_rows(Connection& connection, std::string_view sql)
{
    auto statement = OSTREL_TRY(connection.prepare(sql));
    return static_cast<std::uint64_t>(OSTREL_TRY(statement.execute()));
}

// Index rows whose file was deleted; `ostrel://` and `virtual://` rows have no file to test.
Result<std::uint64_t> remove_stale_index_entries(Connection& connection)
{
    // The paths are gathered first and the reading statement ends with the inner block, because
    // deleting from a table while a SELECT still walks it can change which rows that SELECT
    // returns.
    std::vector<std::string> deleted_paths;
    {
        auto paths = OSTREL_TRY(connection.prepare(
            "SELECT file_path FROM document_index "
            "WHERE file_path NOT LIKE 'ostrel://%' AND file_path NOT LIKE 'virtual://%'"));
        while (OSTREL_TRY(paths.step())) {
            auto path = paths.get<std::string>(0);
            if (path && is_deleted_file(*path))
                deleted_paths.push_back(std::move(*path));
        }
    }
    auto remove = OSTREL_TRY(connection.prepare("DELETE FROM document_index WHERE file_path = ?1"));
    for (const auto& path : deleted_paths) {
        OSTREL_TRY_VOID(remove.bind(1, path));
        OSTREL_TRY(remove.execute());
    }
    // Counts list entries, not the results of the deletes. Two rows with the same path are listed
    // twice, so the total still matches although the first delete removes both.
    return static_cast<std::uint64_t>(deleted_paths.size());
}

// The table new vectors go to: the setting when it passes the name rule, else the default model's.
Result<std::optional<VecTableName>> resolve_active_table(Connection& connection)
{
    auto logger = log::get(k_gc_log_target);
    {
        // A missing setting, a NULL value and a name that does not parse all fall through to the
        // default model below; only the latter two are logged.
        auto setting = OSTREL_TRY(connection.prepare("SELECT value FROM settings WHERE key = 'active_vec_table'"));
        if (OSTREL_TRY(setting.step())) {
            auto value = setting.get<std::string>(0);
            if (auto name = value ? VecTableName::parse(*value) : std::nullopt)
                return std::optional<VecTableName>(std::move(*name));
            logger->warn("GC: invalid active_vec_table value {} — ignoring", quoted_text(setting.converted_text(0)));
        }
    }
    auto dimensions = OSTREL_TRY(read_default_model_dimensions(connection));
    // With neither a valid setting nor known dimensions there is no active table, and the caller
    // then skips the vector cleanup as well as the drops.
    if (!dimensions)
        return std::optional<VecTableName>();
    return std::optional<VecTableName>(VecTableName::for_dimensions(*dimensions));
}

// Returns a plain count, not a Result: the table may not have been created yet, and that must not
// stop the rest of the pass. If chunks is empty, NOT IN holds for each vector and the table is
// emptied.
std::uint64_t remove_orphaned_vectors(Connection& connection, const VecTableName& table)
{
    auto logger = log::get(k_gc_log_target);
    auto statement = connection.prepare(str_cat("DELETE FROM ", table.quoted(), " WHERE chunk_id NOT IN (SELECT id FROM chunks)"));
    // Joins a failed prepare and a failed execute into one result, so both are handled by the same
    // branch.
    auto removed = statement ? statement->execute() : Result<std::int64_t>(Unexpected(statement.error()));
    if (!removed) {
        logger->debug("GC: skipping vec cleanup (table may not exist): {}", removed.error().message());
        return 0;
    }
    if (*removed > 0)
        logger->info("GC: removed {} orphaned vectors from {}", *removed, table.text());
    return static_cast<std::uint64_t>(*removed);
}

Result<std::vector<VecTableName>> list_vec_tables(Connection& connection)
{
    auto logger = log::get(k_gc_log_target);
    std::vector<VecTableName> tables;
    // Takes vec_chunks_768 but leaves out names with a further underscore, such as
    // vec_chunks_768_rowids, the kind of name a virtual table's own storage tables carry.
    auto listing = OSTREL_TRY(connection.prepare(
        "SELECT name FROM sqlite_master WHERE type='table' AND name GLOB 'vec_chunks_[0-9]*' "
        "AND name NOT GLOB 'vec_chunks_*_*'"));
    while (OSTREL_TRY(listing.step())) {
        auto name = listing.get<std::string>(0);
        if (!name)
            continue;
        // The pattern lets through names such as vec_chunks_12a, which are not ours to drop.
        if (auto valid = VecTableName::parse(*name))
            tables.push_back(std::move(*valid));
        else
            logger->debug("GC: leaving table {} alone: not a vector table name", quoted_text(*name));
    }
    return tables;
}

// With vec_chunks_384 and vec_chunks_768 listed and the latter active, only the first is dropped
// and the result is 1. A drop that fails is left out of the count and does not stop the others.
std::uint64_t drop_inactive_vec_tables(Connection& connection, const std::vector<VecTableName>& tables,
                                       const std::optional<VecTableName>& active)
{
    auto logger = log::get(k_gc_log_target);
    if (!active) {
        // Without a known active table every table would look inactive; the vectors stay until
        // the next collection that knows which table is in use.
        if (!tables.empty())
            logger->debug("GC: no active vec table known; dropping none");
        return 0;
    }
    std::uint64_t dropped = 0;
    for (const auto& table : tables) {
        if (table == *active)
            continue;
        logger->info("GC: dropping inactive vec table {}", table.text());
        if (connection.execute_batch(str_cat("DROP TABLE IF EXISTS ", table.quoted())))
            ++dropped;
    }
    return dropped;
}

} // namespace

Result<GCStats> remove_orphans(Database& database, FileCheck file_check)
{
    auto connection = database.lock();
    GCStats stats;
    stats.orphaned_embeddings_removed =
        OSTREL_TRY(delete_rows(*connection, str_cat("DELETE FROM chunk_embeddings WHERE ", k_orphaned_embedding_condition)));
    stats.orphaned_chunks_removed =
        OSTREL_TRY(delete_rows(*connection, str_cat("DELETE FROM chunks WHERE ", k_orphaned_chunk_condition)));
    if (file_check == FileCheck::Check)
        stats.stale_index_entries_removed = OSTREL_TRY(remove_stale_index_entries(*connection));

    auto active = OSTREL_TRY(resolve_active_table(*connection));
    if (active)
        stats.orphaned_vectors_removed = remove_orphaned_vectors(*connection, *active);

    // The full list is read before anything is dropped, since SQLite refuses to drop a table while
    // a SELECT is still open on the connection.
    auto vec_tables = OSTREL_TRY(list_vec_tables(*connection));
    // Runs after the file check, so jobs of index rows removed just above go in the same pass.
    // Jobs in another state are left alone even if their document is gone.
    stats.orphaned_queue_jobs_removed = OSTREL_TRY(delete_rows(*connection,
        "DELETE FROM indexing_queue "
        "WHERE NOT EXISTS (SELECT 1 FROM document_index AS d WHERE d.id = indexing_queue.document_id) "
        "AND status IN ('pending', 'failed')"));
    stats.inactive_vec_tables_dropped = drop_inactive_vec_tables(*connection, vec_tables, active);

    // Queue jobs and dropped tables do not count here: a pass that removed only three jobs skips
    // the refresh.
    if (stats.orphaned_embeddings_removed + stats.orphaned_chunks_removed + stats.stale_index_entries_removed
            + stats.orphaned_vectors_removed
        > 0)
        OSTREL_TRY_VOID(recalculate_indexing_stats_in(*connection));
    return stats;
}

} // namespace ostrel
