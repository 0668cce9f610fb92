#include "database/neighbours/embedding_rollback.hpp"

#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/log_targets.hpp"
#include "util/log.hpp"
#include "database/vec_tables.hpp"

namespace ostrel {

namespace {

constexpr const char* k_embed_on_open_log_target = "ostrel_lib::indexing::embed_on_open";

Result<void> delete_document_vectors(Connection& connection, std::string_view document_id)
{
    auto logger = log::get(k_embed_on_open_log_target);
    std::vector<std::int64_t> chunk_ids;
    {
        auto chunks = OSTREL_TRY(connection.prepare(
            "SELECT DISTINCT ce.chunk_id FROM chunk_embeddings AS ce JOIN chunks AS c ON c.id = ce.chunk_id "
            "WHERE c.document_id = ?1"));
        OSTREL_TRY_VOID(chunks.bind(1, document_id));
        while (OSTREL_TRY(chunks.step()))
            chunk_ids.push_back(OSTREL_TRY(chunks.get<std::int64_t>(0)));
    }
    std::vector<VecTableName> tables;
    {
        auto names = OSTREL_TRY(connection.prepare(
            "SELECT DISTINCT ce.vec_table FROM chunk_embeddings AS ce JOIN chunks AS c ON c.id = ce.chunk_id "
            "WHERE c.document_id = ?1"));
        OSTREL_TRY_VOID(names.bind(1, document_id));
        while (OSTREL_TRY(names.step())) {
            auto text = names.get<std::string>(0);
            auto name = text ? VecTableName::parse(*text) : std::nullopt;
            if (!name) {
                logger->warn("[EmbedOnOpen] skipping invalid vec_table name \"{}\"", text ? *text : std::string());
                continue;
            }
            tables.push_back(std::move(*name));
        }
    }
    for (const auto& table : tables) {
        // One point delete per chunk: sqlite-vec answers "chunk_id = ?" from its row index.
        auto remove = OSTREL_TRY(connection.prepare(str_cat("DELETE FROM ", table.quoted(), " WHERE chunk_id = ?1")));
        for (std::int64_t chunk_id : chunk_ids) {
            OSTREL_TRY_VOID(remove.bind(1, chunk_id));
            OSTREL_TRY(remove.execute());
        }
    }
    auto rows = OSTREL_TRY(connection.prepare(
        "DELETE FROM chunk_embeddings WHERE chunk_id IN (SELECT id FROM chunks WHERE document_id = ?1)"));
    OSTREL_TRY_VOID(rows.bind(1, document_id));
    OSTREL_TRY(rows.execute());
    return ok();
}

Result<void> delete_document_rows(Connection& connection, std::string_view document_id)
{
    auto chunks = OSTREL_TRY(connection.prepare("DELETE FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(chunks.bind(1, document_id));
    OSTREL_TRY(chunks.execute());
    auto index_row = OSTREL_TRY(connection.prepare("DELETE FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(index_row.bind(1, document_id));
    OSTREL_TRY(index_row.execute());
    return ok();
}

} // namespace

Result<void> remove_document_embeddings(Database& database, std::string_view document_id)
{
    return database.transaction([&](Connection& connection) { return delete_document_vectors(connection, document_id); });
}

void rollback_embed_on_open(Database& database, std::string_view document_id)
{
    auto logger = log::get(k_embed_on_open_log_target);
    if (auto removed = remove_document_embeddings(database, document_id); !removed)
        logger->warn("[EmbedOnOpen] rollback: removing embeddings failed: {}", removed.error().message());
    auto deleted = database.transaction([&](Connection& connection) { return delete_document_rows(connection, document_id); });
    if (!deleted)
        logger->warn("[EmbedOnOpen] rollback: removing chunks/index row failed: {}", deleted.error().message());
}

} // namespace ostrel
