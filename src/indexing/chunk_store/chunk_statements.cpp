/*
 * Runs the SQL on a document's chunk rows, with the content hash as the link between a chunk and
 * its row. The hash index says which rows can be kept; `rewrite_kept_row` then adjusts such a row,
 * while `insert_chunk_row` and `delete_chunk_row` add and remove others. Functions given a
 * `Database` lock it until they return, and those given a `Connection` take no lock, so they can
 * be combined under one hold. Positions, offsets and token counts pass through `to_stored_int`
 * before they are written or compared.
 */
#include "indexing/chunk_store/chunk_statements.hpp"

#include "database/database.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "util/content_hash.hpp"

namespace ostrel::indexing {

namespace {

// `insert_chunk_row` binds these parameters by position, so a change to the column list has to be
// made in its `bind_all` too, in the same order.
constexpr std::string_view kInsertChunk =
    "INSERT INTO chunks (document_id, chunk_index, content, content_hash, token_count, start_offset, end_offset, "
    "section_path, chunk_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

} // namespace

nlohmann::ordered_json to_json(const std::vector<DocumentChunk>& chunks)
{
    // Made an array explicitly, because a default-constructed JSON value is null and an empty list
    // would otherwise not come out as `[]`.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const DocumentChunk& chunk : chunks)
        out.push_back(to_json(chunk));
    return out;
}

// Hashes written to rows and hashes computed for comparison both come from here. With a different
// digest or spelling, rows already stored would match no chunk. Only the text passed in counts, so
// chunks with equal content share a hash wherever they stand.
std::string chunk_content_hash(std::string_view text)
{
    return sha256_hex(text);
}

// Values up to 2147483647 stay as they are; larger ones wrap without an error. For example,
// 3000000000 becomes -1294967296 and 4294967297 becomes 1.
std::int32_t to_stored_int(std::uint64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Chunks with the same content give several entries under one hash. The query has no ORDER BY, so
// a caller that needs the rows in id order must not rely on the order of a list. A document
// without rows gives an empty index.
Result<ChunkHashIndex> load_chunk_hash_index(Connection& connection, std::string_view document_id)
{
    ChunkHashIndex index;
    auto rows = OSTREL_TRY(connection.prepare("SELECT id, chunk_index, content_hash, section_path, start_offset, "
                                              "end_offset, token_count FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(rows.bind(1, document_id));
    while (OSTREL_TRY(rows.step())) {
        StoredChunkRef row;
        row.id = OSTREL_TRY(rows.get<std::int64_t>(0));
        row.chunk_index = OSTREL_TRY(rows.get<std::int64_t>(1));
        // NULL is kept apart from an empty path or a zero, so that `rewrite_kept_row` sees a NULL
        // offset or token count as different and fills it in.
        row.section_path = OSTREL_TRY(rows.get<std::optional<std::string>>(3));
        row.start_offset = OSTREL_TRY(rows.get<std::optional<std::int64_t>>(4));
        row.end_offset = OSTREL_TRY(rows.get<std::optional<std::int64_t>>(5));
        row.token_count = OSTREL_TRY(rows.get<std::optional<std::int64_t>>(6));
        index[OSTREL_TRY(rows.get<std::string>(2))].push_back(std::move(row));
    }
    return index;
}

Result<ChunkHashIndex> load_chunk_hash_index(Database& database, std::string_view document_id)
{
    auto locked = database.lock();
    return load_chunk_hash_index(*locked, document_id);
}

Result<std::int64_t> insert_chunk_row(Connection& connection, std::string_view document_id, std::int64_t chunk_index,
                                      const Chunk& chunk, std::string_view content_hash)
{
    // The document's rows change: a sync must not take them for the ones it left.
    forget_last_sync(document_id);
    auto insert = OSTREL_TRY(connection.prepare(kInsertChunk));
    OSTREL_TRY_VOID(insert.bind_all(document_id, static_cast<std::int64_t>(to_stored_int(chunk_index)), chunk.content,
                                    content_hash, static_cast<std::int64_t>(to_stored_int(chunk.token_count)),
                                    static_cast<std::int64_t>(to_stored_int(chunk.start_offset)),
                                    static_cast<std::int64_t>(to_stored_int(chunk.end_offset)), chunk.section_path,
                                    chunk_type_name(chunk.chunk_type)));
    OSTREL_TRY(insert.execute());
    // Read while the caller still holds the lock: another insert on this connection in between
    // would put its own id here.
    return connection.last_insert_rowid();
}

// A kept row takes the new chunk's place, section path, offsets and token count; content and hash
// are equal already and the kind is not rewritten. Only what differs is written: a row already
// right costs no statement, and one whose section path stays is updated without touching that
// column, so the full-text index's update trigger (which deletes and inserts the row's whole
// content) does not run for it.
Result<void> rewrite_kept_row(Connection& connection, const StoredChunkRef& row, std::size_t chunk_idx,
                              const Chunk& chunk)
{
    // The new values are cut to 32 bits before the comparison because the row holds cut values. An
    // offset of 3000000000 is stored as -1294967296; compared uncut, it would look changed on
    // every sync and be written again each time.
    const auto position = static_cast<std::int64_t>(to_stored_int(chunk_idx));
    const auto start = static_cast<std::int64_t>(to_stored_int(chunk.start_offset));
    const auto end = static_cast<std::int64_t>(to_stored_int(chunk.end_offset));
    const auto tokens = static_cast<std::int64_t>(to_stored_int(chunk.token_count));
    const bool same_section = row.section_path == chunk.section_path;
    if (same_section && row.chunk_index == position && row.start_offset == start && row.end_offset == end &&
        row.token_count == tokens)
        return ok();
    // A chunk pushed from place 4 to 5 with its section path unchanged is written here; had the
    // path changed as well, the statement further down would run instead.
    if (same_section) {
        auto update = OSTREL_TRY(connection.prepare(
            "UPDATE chunks SET chunk_index = ?1, start_offset = ?2, end_offset = ?3, token_count = ?4 WHERE id = ?5"));
        OSTREL_TRY_VOID(update.bind_all(position, start, end, tokens, row.id));
        OSTREL_TRY(update.execute());
        return ok();
    }
    auto update = OSTREL_TRY(connection.prepare(
        "UPDATE chunks SET chunk_index = ?1, section_path = ?2, start_offset = ?3, end_offset = ?4, "
        "token_count = ?5 WHERE id = ?6"));
    OSTREL_TRY_VOID(update.bind_all(position, chunk.section_path, start, end, tokens, row.id));
    OSTREL_TRY(update.execute());
    return ok();
}

// Rows the document already has are not removed first. The returned records are built from the
// values bound, with the integers cut the same way, so no read-back is needed. An empty list runs
// no statement and gives an empty result.
Result<std::vector<DocumentChunk>> insert_document_chunks(Database& database, std::string_view document_id,
                                                          const std::vector<Chunk>& chunks)
{
    std::vector<DocumentChunk> stored;
    stored.reserve(chunks.size());
    auto locked = database.lock();
    for (std::size_t chunk_idx = 0; chunk_idx < chunks.size(); ++chunk_idx) {
        const Chunk& chunk = chunks[chunk_idx];
        DocumentChunk row;
        row.content_hash = chunk_content_hash(chunk.content);
        row.id = OSTREL_TRY(insert_chunk_row(*locked, document_id, static_cast<std::int64_t>(chunk_idx), chunk,
                                             row.content_hash));
        row.document_id = std::string(document_id);
        row.chunk_index = to_stored_int(chunk_idx);
        row.content = chunk.content;
        row.token_count = to_stored_int(chunk.token_count);
        row.start_offset = to_stored_int(chunk.start_offset);
        row.end_offset = to_stored_int(chunk.end_offset);
        row.section_path = chunk.section_path;
        row.chunk_type = std::string(chunk_type_name(chunk.chunk_type));
        stored.push_back(std::move(row));
    }
    return stored;
}

Result<std::vector<DocumentChunk>> load_document_chunks(Database& database, std::string_view document_id)
{
    std::vector<DocumentChunk> chunks;
    auto locked = database.lock();
    auto rows = OSTREL_TRY(locked->prepare(
        "SELECT id, document_id, chunk_index, content, content_hash, token_count, start_offset, end_offset, "
        "section_path, chunk_type, created_at FROM chunks WHERE document_id = ?1 ORDER BY chunk_index"));
    OSTREL_TRY_VOID(rows.bind(1, document_id));
    while (OSTREL_TRY(rows.step())) {
        DocumentChunk chunk;
        chunk.id = OSTREL_TRY(rows.get<std::int64_t>(0));
        chunk.document_id = OSTREL_TRY(rows.get<std::string>(1));
        // Reading 32 bits is enough for rows written here, since `to_stored_int` has already cut
        // the value.
        chunk.chunk_index = OSTREL_TRY(rows.get<std::int32_t>(2));
        chunk.content = OSTREL_TRY(rows.get<std::string>(3));
        chunk.content_hash = OSTREL_TRY(rows.get<std::string>(4));
        chunk.token_count = OSTREL_TRY(rows.get<std::optional<std::int32_t>>(5));
        chunk.start_offset = OSTREL_TRY(rows.get<std::optional<std::int32_t>>(6));
        chunk.end_offset = OSTREL_TRY(rows.get<std::optional<std::int32_t>>(7));
        chunk.section_path = OSTREL_TRY(rows.get<std::optional<std::string>>(8));
        chunk.chunk_type = OSTREL_TRY(rows.get<std::string>(9));
        chunk.created_at = OSTREL_TRY(rows.get<std::optional<std::string>>(10));
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

Result<bool> is_chunked(Database& database, std::string_view document_id)
{
    auto locked = database.lock();
    auto count = OSTREL_TRY(locked->prepare("SELECT COUNT(*) FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(count.bind(1, document_id));
    // COUNT(*) without GROUP BY gives exactly one row, even for an unknown document, so only a
    // failure of the step matters and not whether it found a row.
    OSTREL_TRY(count.step());
    return OSTREL_TRY(count.get<std::int64_t>(0)) > 0;
}

// Counts are kept instead of a plain set so that repeated content matters: rows with hashes A, A,
// B give A=2, B=1, which differs from A=1, B=1 after one of the duplicates is gone.
Result<ChunkHashCounts> load_chunk_hashes(Database& database, std::string_view document_id)
{
    ChunkHashCounts counts;
    auto locked = database.lock();
    auto rows = OSTREL_TRY(locked->prepare("SELECT content_hash FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(rows.bind(1, document_id));
    while (OSTREL_TRY(rows.step()))
        ++counts[OSTREL_TRY(rows.get<std::string>(0))];
    return counts;
}

// Deletes from `chunks` by document and names no vector table; `delete_chunk_row` is the form that
// also takes a vector along. A document without rows is a success.
Result<void> delete_document_chunks(Database& database, std::string_view document_id)
{
    auto locked = database.lock();
    auto remove = OSTREL_TRY(locked->prepare("DELETE FROM chunks WHERE document_id = ?1"));
    OSTREL_TRY_VOID(remove.bind(1, document_id));
    OSTREL_TRY(remove.execute());
    return ok();
}

Result<void> delete_chunk_row(Connection& connection, std::int64_t id, const std::optional<VecTableName>& vec_table)
{
    // The vector goes on a best-effort basis: a failed prepare, bind or execute is dropped, and
    // the chunk row is still deleted. The table name is joined into the SQL in its quoted form
    // because SQLite takes bound parameters for values only, not for names.
    if (vec_table) {
        // A statement that fails in SQLite does not end the transaction around it, so a missing
        // vector table only leaves the vector for garbage collection.
        if (auto remove = connection.prepare("DELETE FROM " + vec_table->quoted() + " WHERE chunk_id = ?1")) {
            if (remove->bind(1, id))
                (void)remove->execute();
        }
    }
    // Unlike the vector's, a failure here reaches the caller, who owns the transaction and decides
    // about rolling back.
    auto remove = OSTREL_TRY(connection.prepare("DELETE FROM chunks WHERE id = ?1"));
    OSTREL_TRY_VOID(remove.bind(1, id));
    OSTREL_TRY(remove.execute());
    return ok();
}

Result<std::optional<std::string>> load_document_file_path(Database& database, std::string_view document_id)
{
    auto locked = database.lock();
    auto row = OSTREL_TRY(locked->prepare("SELECT file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(row.bind(1, document_id));
    // An unknown document is an empty optional inside a successful result, which keeps it apart
    // from a failing statement.
    if (!OSTREL_TRY(row.step()))
        return std::optional<std::string>();
    return std::optional<std::string>(OSTREL_TRY(row.get<std::string>(0)));
}

Result<DocumentTitleAndPath> load_document_title_and_path(Database& database, std::string_view document_id)
{
    auto locked = database.lock();
    // One statement reads both columns, so title and path come from the same state of the row,
    // which two separate calls could not promise.
    auto row = OSTREL_TRY(locked->prepare("SELECT title, file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(row.bind(1, document_id));
    if (!OSTREL_TRY(row.step()))
        return fail("Query returned no rows");
    DocumentTitleAndPath found;
    found.title = OSTREL_TRY(row.get<std::string>(0));
    found.file_path = OSTREL_TRY(row.get<std::string>(1));
    return found;
}

} // namespace ostrel::indexing
