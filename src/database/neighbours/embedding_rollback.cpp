/*
 * Deletes what the database holds for one document, from the vectors down to the index row. A
 * document's vectors can be found only through its chunk ids and the table names in its
 * `chunk_embeddings` rows, so both are read before anything that leads to them is deleted. The
 * vector step runs in one transaction; the step for chunks and index row works under a plain lock.
 * The rollback chains the two and turns their errors into warnings.
 */
#include "database/neighbours/embedding_rollback.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/database.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/vec_tables.hpp"

namespace ostrel {

namespace {

constexpr const char* k_embed_on_open_log_target = "ostrel_lib::services::embed_on_open";
constexpr const char* k_chunk_embeddings_log_target = "ostrel_lib::services::chunk_embeddings";

// Ids per statement of the removal: far below SQLite's limit on bound parameters.
constexpr std::size_t k_removal_group = 500;

// Collects the ids up front, so the deletes that follow do not run while this query is still being
// stepped. An unknown document gives an empty vector, not an error.
Result<std::vector<std::int64_t>> document_chunk_ids(Connection& connection, std::string_view document_id)
{
    auto chunks = OSTREL_TRY(connection.prepare("SELECT id FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(chunks.bind(1, document_id));
    std::vector<std::int64_t> ids;
    while (OSTREL_TRY(chunks.step()))
        ids.push_back(OSTREL_TRY(chunks.get<std::int64_t>(0)));
    return ids;
}

// The vector tables the document's `chunk_embeddings` rows name, as stored (not yet checked).
Result<std::vector<std::optional<std::string>>> document_vec_tables(Connection& connection, std::string_view document_id)
{
    // DISTINCT makes each table appear once however many chunks it serves: a document embedded
    // into two tables gives two names, not two per chunk.
    auto names = OSTREL_TRY(connection.prepare("SELECT DISTINCT vec_table FROM chunk_embeddings\n"
                                               "WHERE chunk_id IN (SELECT id FROM chunks WHERE document_id = ?1)"));
    OSTREL_TRY_VOID(names.bind(1, document_id));
    std::vector<std::optional<std::string>> tables;
    while (OSTREL_TRY(names.step())) {
        // The result is kept instead of passed to OSTREL_TRY, so a name that cannot be read as
        // text, such as NULL, becomes an empty entry and does not end the removal.
        auto name = names.get<std::string>(0);
        tables.push_back(name ? std::optional<std::string>(std::move(*name)) : std::nullopt);
    }
    return tables;
}

// Must run inside a transaction: it deletes over several statements and returns at the first
// error, relying on the caller to undo the earlier ones.
Result<void> delete_document_vectors(Connection& connection, std::string_view document_id)
{
    const auto ids = OSTREL_TRY(document_chunk_ids(connection, document_id));
    if (ids.empty())
        return ok();
    // Read once, before the loop, because each group's pass deletes the `chunk_embeddings` rows
    // these names come from.
    const auto tables = OSTREL_TRY(document_vec_tables(connection, document_id));
    auto logger = log::get(k_chunk_embeddings_log_target);
    // With 1200 ids the groups start at 0, 500 and 1000 and hold 500, 500 and 200 ids; the min
    // keeps the last one inside the vector.
    for (std::size_t first = 0; first < ids.size(); first += k_removal_group) {
        const std::span<const std::int64_t> group(ids.data() + first, std::min(k_removal_group, ids.size() - first));
        for (const auto& text : tables) {
            // A table name cannot be a bound parameter and goes into the SQL text itself, so only
            // a name that parses gets that far.
            auto name = text ? VecTableName::parse(*text) : std::nullopt;
            if (!name) {
                // Dumping the text as JSON quotes it and escapes control characters, and the
                // replace handler stops invalid UTF-8 from throwing. A missing name is logged as
                // "".
                logger->warn("remove_document_embeddings: skipping invalid vec table name {}",
                             nlohmann::json(text.value_or("")).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
                continue;
            }
            // Point deletes: sqlite-vec finds "chunk_id = ?" through its row index, while an IN
            // list makes it scan every row of the table (bench/embeddings measures both).
            auto remove = OSTREL_TRY(connection.prepare(str_cat("DELETE FROM ", name->quoted(), " WHERE chunk_id = ?1")));
            for (std::int64_t chunk_id : group) {
                OSTREL_TRY_VOID(remove.bind(1, chunk_id));
                OSTREL_TRY(remove.execute());
            }
        }
        // Builds one placeholder per id, so three ids give "?,?,?"; the text is rebuilt per group
        // because the last may be shorter.
        std::string placeholders;
        for (std::size_t i = 0; i < group.size(); ++i)
            placeholders += i == 0 ? "?" : ",?";
        auto rows = OSTREL_TRY(connection.prepare(str_cat("DELETE FROM chunk_embeddings WHERE chunk_id IN (", placeholders, ")")));
        // SQLite numbers parameters from 1, hence i + 1 for the id at index i.
        for (std::size_t i = 0; i < group.size(); ++i)
            OSTREL_TRY_VOID(rows.bind(static_cast<int>(i + 1), group[i]));
        OSTREL_TRY(rows.execute());
    }
    return ok();
}

} // namespace

Result<void> remove_document_embeddings(Database& database, std::string_view document_id)
{
    return database.transaction([&](Connection& connection) { return delete_document_vectors(connection, document_id); });
}

Result<void> delete_document_index_entry(Database& database, std::string_view document_id)
{
    // Held until the function returns, so no other user of this lock gets in between the two
    // deletes.
    auto connection = database.lock();
    for (std::string_view sql : {"DELETE FROM chunks WHERE document_id = ?1", "DELETE FROM document_index WHERE id = ?1"}) {
        auto statement = OSTREL_TRY(connection->prepare(sql));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        OSTREL_TRY(statement.execute());
    }
    return ok();
}

void rollback_embed_on_open(Database& database, std::string_view document_id)
{
    auto logger = log::get(k_embed_on_open_log_target);
    if (auto removed = remove_document_embeddings(database, document_id); !removed)
        logger->warn("[EmbedOnOpen] rollback: removing embeddings failed: {}", removed.error().message());
    if (auto deleted = delete_document_index_entry(database, document_id); !deleted)
        logger->warn("[EmbedOnOpen] rollback: removing chunks/index row failed: {}", deleted.error().message());
}

} // namespace ostrel
