/*
 * Turns chunk ids into stored vectors. embed_chunks loads the texts, fixes the target table once,
 * then alternates between the provider and store_chunk_embeddings batch by batch. Rows and vectors
 * are matched by position alone, so their order must survive from loading to storing. The load and
 * each store take the database separately, which leaves it free during provider calls.
 */
#include "embeddings/chunk_embedding.hpp"

#include <algorithm>

#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/embedding_text.hpp"

namespace ostrel::embeddings {

namespace {

// Ids bound per read: far below SQLite's limit on bound parameters.
constexpr std::size_t kReadGroup = 500;

// Builds the inside of an IN list: 3 gives "?,?,?", 0 gives an empty text.
std::string placeholders(std::size_t count)
{
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ",?";
    return list;
}

} // namespace

// 1200 ids are read in groups of 500, 500 and 200 under one hold of the lock. An id repeated
// inside a group yields one row, but repeated across groups it yields one row per group.
Result<std::vector<ChunkTextRow>> load_chunk_texts(Database& database, const std::vector<std::int64_t>& chunk_ids)
{
    std::vector<ChunkTextRow> rows;
    auto connection = database.lock();
    for (std::size_t start = 0; start < chunk_ids.size(); start += kReadGroup) {
        const std::size_t count = std::min(kReadGroup, chunk_ids.size() - start);
        auto statement = OSTREL_TRY(connection->prepare(
            str_cat("SELECT id, content, section_path FROM chunks WHERE id IN (", placeholders(count), ")")));
        // SQLite numbers parameters from 1, and each group has a fresh statement, so numbering
        // restarts while start moves through the ids.
        for (std::size_t i = 0; i < count; ++i)
            OSTREL_TRY_VOID(statement.bind(static_cast<int>(i + 1), chunk_ids[start + i]));
        while (OSTREL_TRY(statement.step())) {
            ChunkTextRow row;
            row.id = OSTREL_TRY(statement.get<std::int64_t>(0));
            row.content = OSTREL_TRY(statement.get<std::string>(1));
            row.section_path = OSTREL_TRY(statement.get<std::optional<std::string>>(2));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

Result<std::vector<std::int64_t>> list_chunk_ids(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT id FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    std::vector<std::int64_t> ids;
    while (OSTREL_TRY(statement.step()))
        ids.push_back(OSTREL_TRY(statement.get<std::int64_t>(0)));
    return ids;
}

// The delete reaches only the given table; a vector the chunk has in another vector table is left
// there. An error from any statement leaves the lambda at once and so ends the transaction as
// failed.
Result<void> store_chunk_embeddings(Database& database, const std::vector<ChunkTextRow>& rows,
                                    const std::vector<engine::EmbeddingVector>& vectors, const VecTableName& table,
                                    std::int64_t model_id)
{
    return database.transaction([&](Connection& connection) -> Result<void> {
        const std::size_t count = std::min(rows.size(), vectors.size());
        for (std::size_t row_idx = 0; row_idx < count; ++row_idx) {
            const std::int64_t chunk_id = rows[row_idx].id;
            // A second embedding of the chunk replaces the first: vec0 refuses a second row of a live id.
            auto removed = OSTREL_TRY(connection.prepare(str_cat("DELETE FROM ", table.quoted(), " WHERE chunk_id = ?1")));
            OSTREL_TRY_VOID(removed.bind(1, chunk_id));
            OSTREL_TRY(removed.execute());
            auto inserted = OSTREL_TRY(
                connection.prepare(str_cat("INSERT INTO ", table.quoted(), " (chunk_id, embedding) VALUES (?1, ?2)")));
            OSTREL_TRY_VOID(inserted.bind(1, chunk_id));
            OSTREL_TRY_VOID(inserted.bind_floats(2, vectors[row_idx]));
            OSTREL_TRY(inserted.execute());
            // Records which model and which table the vector belongs to, inside the same
            // transaction, so vector and record appear together.
            auto recorded = OSTREL_TRY(connection.prepare(
                "INSERT OR REPLACE INTO chunk_embeddings (chunk_id, model_id, vec_table)\nVALUES (?1, ?2, ?3)"));
            OSTREL_TRY_VOID(recorded.bind_all(chunk_id, model_id, table.text()));
            OSTREL_TRY(recorded.execute());
        }
        return ok();
    });
}

Result<std::uint64_t> embed_chunks(Database& database, const std::vector<std::int64_t>& chunk_ids,
                                   engine::EmbeddingProvider& provider, std::int64_t model_id)
{
    if (chunk_ids.empty())
        return 0;
    const auto rows = OSTREL_TRY(load_chunk_texts(database, chunk_ids));
    if (rows.empty())
        return 0;
    // Resolved once before the loop: if the active table setting changes during a long run, the
    // remaining batches still go to the table the first one used.
    const VecTableName table = OSTREL_TRY(resolve_active_vec_table(database));

    std::uint64_t total = 0;
    for (std::size_t first = 0; first < rows.size(); first += kEmbedBatchSize) {
        // The last batch takes what is left: 70 rows go out as 32, 32 and 6.
        const std::size_t count = std::min(kEmbedBatchSize, rows.size() - first);
        const std::vector<ChunkTextRow> batch(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                              rows.begin() + static_cast<std::ptrdiff_t>(first + count));
        std::vector<std::string> texts;
        texts.reserve(count);
        // Texts are built in batch order because the vector at index i is stored for the row at
        // index i.
        for (const ChunkTextRow& row : batch)
            texts.emplace_back(fit_embedding_text(chunk_embedding_text(row.content, row.section_path)));
        // The kEmbedFailure prefix is how run_embed_document_chunks tells a provider failure from
        // a database one, so it must stay at the start of the message.
        auto vectors = provider.embed_texts(texts);
        if (!vectors)
            return fail(kEmbedFailure, ": ", vectors.error().message());
        OSTREL_TRY_VOID(store_chunk_embeddings(database, batch, *vectors, table, model_id));
        total += count;
    }
    return total;
}

} // namespace ostrel::embeddings
