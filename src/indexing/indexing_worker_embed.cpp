/*
 * Turns stored chunk rows into vectors and writes them to the active vector table. All texts are
 * read first under one database lock, which is released before the provider is called, so a slow
 * embedding request does not hold the database. The texts then go through prefixing and
 * lower-casing in batches, and each batch is stored in its own transaction before the next request
 * starts. Rows carry their chunk id the whole way, because a vector is matched to its chunk by
 * position within the batch.
 */
#include "indexing/indexing_worker_embed.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <unicode/ucasemap.h>

#include "database/database.hpp"
#include "engine/embedding_provider.hpp"
#include "indexing/active_vec_table.hpp"

namespace ostrel::indexing {

namespace {

// Both the number of texts in one provider request and the number of chunks in one transaction.
constexpr std::size_t kEmbedBatch = 32;
// Ids bound per read: far below SQLite's limit on bound parameters, whatever the document's size.
constexpr std::size_t kReadGroup = 500;

struct ChunkText {
    std::int64_t id = 0;
    std::string content;
    std::optional<std::string> section_path;
};

struct CaseMapClose {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The full Unicode lower-case mapping of the root locale; the text unchanged when ICU refuses.
std::string lower_case(const std::string& text)
{
    // One map per thread, opened on the thread's first call and closed when the thread ends, so no
    // map is shared between threads. If opening fails, the pointer stays null and this thread
    // returns its texts unchanged from then on.
    thread_local std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapClose>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    }();
    if (!map)
        return text;
    // Lower-casing can change the byte length, so the buffer starts with 16 spare bytes. A
    // 100-byte text gets 116; if the result needs 120, ICU reports the overflow with length 120
    // and the second attempt runs with exactly that size.
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                                    text.data(), static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        // An exactly filled buffer gives only ICU's warning about the missing terminator, which
        // U_FAILURE does not count, so the second attempt passes here.
        if (U_FAILURE(status))
            return text;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return text;
}

// The section path becomes part of the embedded text, and the prefix is lower-cased too: path
// "Setup" with content "Run Make" gives "[section: setup] run make". The stored chunk is not
// altered.
std::string embedding_text(const ChunkText& chunk)
{
    if (chunk.section_path && !chunk.section_path->empty())
        return lower_case("[Section: " + *chunk.section_path + "] " + chunk.content);
    return lower_case(chunk.content);
}

Result<std::vector<ChunkText>> load_chunk_texts(Database& database, const std::vector<std::int64_t>& ids)
{
    std::vector<ChunkText> rows;
    auto connection = database.lock();
    // 1200 ids are read as groups of 500, 500 and 200. The query has no ORDER BY, so rows need not
    // follow the order of the ids.
    for (std::size_t start = 0; start < ids.size(); start += kReadGroup) {
        const std::size_t count = std::min(kReadGroup, ids.size() - start);
        std::string sql = "SELECT id, content, section_path FROM chunks WHERE id IN (";
        for (std::size_t i = 0; i < count; ++i)
            sql += i == 0 ? "?" : ",?";
        sql += ")";
        auto statement = OSTREL_TRY(connection->prepare(sql));
        for (std::size_t i = 0; i < count; ++i)
            OSTREL_TRY_VOID(statement.bind(static_cast<int>(i + 1), ids[start + i]));
        while (OSTREL_TRY(statement.step())) {
            ChunkText row;
            row.id = OSTREL_TRY(statement.get<std::int64_t>(0));
            row.content = OSTREL_TRY(statement.get<std::string>(1));
            row.section_path = OSTREL_TRY(statement.get<std::optional<std::string>>(2));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

Result<void> store_batch(Database& database, const std::vector<ChunkText>& rows, std::size_t first,
                         const std::vector<engine::EmbeddingVector>& vectors, const VecTableName& table,
                         std::int64_t model_id)
{
    return database.transaction([&](Connection& connection) -> Result<void> {
        // Vector i belongs to row first + i: in the batch starting at 32, vector 5 goes to row 37.
        const std::size_t count = std::min(vectors.size(), rows.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t chunk_id = rows[first + i].id;
            // Clearing an earlier vector of the chunk first lets the same chunk be embedded again
            // without a second entry.
            auto removed = OSTREL_TRY(connection.prepare("DELETE FROM " + table.quoted() + " WHERE chunk_id = ?1"));
            OSTREL_TRY_VOID(removed.bind(1, chunk_id));
            OSTREL_TRY(removed.execute());
            auto inserted = OSTREL_TRY(
                connection.prepare("INSERT INTO " + table.quoted() + " (chunk_id, embedding) VALUES (?1, ?2)"));
            OSTREL_TRY_VOID(inserted.bind(1, chunk_id));
            OSTREL_TRY_VOID(inserted.bind_floats(2, vectors[i]));
            OSTREL_TRY(inserted.execute());
            auto recorded = OSTREL_TRY(connection.prepare(
                "INSERT OR REPLACE INTO chunk_embeddings (chunk_id, model_id, vec_table)\nVALUES (?1, ?2, ?3)"));
            OSTREL_TRY_VOID(recorded.bind_all(chunk_id, model_id, table.text()));
            OSTREL_TRY(recorded.execute());
        }
        return ok();
    });
}

} // namespace

Result<std::uint64_t> embed_chunks_for_worker(Database& database, const std::vector<std::int64_t>& chunk_ids,
                                              engine::EmbeddingProvider& provider, std::int64_t model_id)
{
    if (chunk_ids.empty())
        return 0;
    const auto rows = OSTREL_TRY(load_chunk_texts(database, chunk_ids));
    if (rows.empty())
        return 0;
    // Resolved once, so every batch of this call goes to the same table.
    const VecTableName table = OSTREL_TRY(resolve_active_vec_table(database));
    std::uint64_t total = 0;
    for (std::size_t first = 0; first < rows.size(); first += kEmbedBatch) {
        const std::size_t count = std::min(kEmbedBatch, rows.size() - first);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < count; ++i)
            texts.push_back(embedding_text(rows[first + i]));
        auto vectors = provider.embed_texts(texts);
        if (!vectors)
            return fail("Failed to generate embeddings: ", vectors.error().message());
        OSTREL_TRY_VOID(store_batch(database, rows, first, *vectors, table, model_id));
        total += count;
    }
    return total;
}

} // namespace ostrel::indexing
