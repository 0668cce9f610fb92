/*
 * Applies an edit to a document's stored chunk rows without rewriting the whole document.
 * write_chunk_edit first only reads: it compares the remembered ids and fingerprint with the
 * table, checks the places around the edit, and returns an empty optional if anything does not
 * fit. It then shifts the rows behind the edit, reuses replaced rows whose content hash recurs,
 * inserts the other chunks, deletes what is left over and derives the new fingerprint from the
 * old. It opens no transaction itself, so undoing a failure after the first write is left to the
 * caller.
 */
#include "indexing/chunk_store/chunk_edit_write.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <unordered_set>

#include "database/database.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"

namespace ostrel::indexing {

namespace {

// FNV-1a over a row's id and content hash, spread over all bits (splitmix64's finaliser), the
// rows' values summed: the rows are read in the index's order, without a sort.
std::uint64_t row_hash(std::int64_t id, std::string_view content_hash)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Unsigned, so the shifts bring in zeros. The id enters as eight bytes, lowest first, whatever
    // its size, so id and hash need no separator.
    auto bits = static_cast<std::uint64_t>(id);
    for (int byte = 0; byte < 8; ++byte, bits >>= 8) {
        hash ^= bits & 0xFF;
        hash *= 0x100000001b3ULL;
    }
    // Read as unsigned char: a negative char would be widened with ones and flip the upper bits of
    // the hash.
    for (unsigned char byte : content_hash) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ULL;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebULL;
    return hash ^ (hash >> 31);
}

// The row with its hash, which is needed to match it to a new chunk and to take it out of the
// fingerprint.
struct HashedRow {
    StoredChunkRef row;
    std::string content_hash;
};

// Empty when the id does not exist or belongs to another document, which write_chunk_edit takes as
// a reason to decline.
Result<std::optional<HashedRow>> load_row(Connection& connection, std::string_view document_id, std::int64_t id)
{
    auto statement = OSTREL_TRY(connection.prepare("SELECT id, chunk_index, content_hash, section_path, start_offset, "
                                                   "end_offset, token_count FROM chunks WHERE id = ?1 AND "
                                                   "document_id = ?2"));
    OSTREL_TRY_VOID(statement.bind_all(id, document_id));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<HashedRow>();
    HashedRow loaded;
    loaded.row.id = OSTREL_TRY(statement.get<std::int64_t>(0));
    loaded.row.chunk_index = OSTREL_TRY(statement.get<std::int64_t>(1));
    loaded.content_hash = OSTREL_TRY(statement.get<std::string>(2));
    loaded.row.section_path = OSTREL_TRY(statement.get<std::optional<std::string>>(3));
    loaded.row.start_offset = OSTREL_TRY(statement.get<std::optional<std::int64_t>>(4));
    loaded.row.end_offset = OSTREL_TRY(statement.get<std::optional<std::int64_t>>(5));
    loaded.row.token_count = OSTREL_TRY(statement.get<std::optional<std::int64_t>>(6));
    return std::optional<HashedRow>(std::move(loaded));
}

struct PlacedRow {
    std::int64_t id = 0;
    std::int64_t chunk_index = 0;
};

// The document's rows with `content_hash`, in id order: the order in which a sync's hash index
// lists them.
Result<std::vector<PlacedRow>> rows_with_hash(Connection& connection, std::string_view document_id,
                                             std::string_view content_hash)
{
    auto statement = OSTREL_TRY(connection.prepare(
        "SELECT id, chunk_index FROM chunks WHERE document_id = ?1 AND content_hash = ?2 ORDER BY id"));
    OSTREL_TRY_VOID(statement.bind_all(document_id, content_hash));
    std::vector<PlacedRow> rows;
    while (OSTREL_TRY(statement.step()))
        rows.push_back({OSTREL_TRY(statement.get<std::int64_t>(0)), OSTREL_TRY(statement.get<std::int64_t>(1))});
    return rows;
}

Result<std::int64_t> count_rows_from(Connection& connection, std::string_view document_id, std::int64_t chunk_index)
{
    auto statement =
        OSTREL_TRY(connection.prepare("SELECT COUNT(*) FROM chunks WHERE document_id = ?1 AND chunk_index >= ?2"));
    OSTREL_TRY_VOID(statement.bind_all(document_id, chunk_index));
    // COUNT(*) yields one row even when nothing matches, so the step's answer is not tested.
    OSTREL_TRY(statement.step());
    return statement.get<std::int64_t>(0);
}

// What the number of rows adds to the fingerprint.
std::uint64_t rows_count_hash(std::size_t count)
{
    // Hashes the count as if it were an id with the content "rows". It is joined by XOR, so
    // applying the same value again removes it.
    return row_hash(static_cast<std::int64_t>(count), "rows");
}

} // namespace

// Covers ids and content hashes but not places or offsets, which is why write_chunk_edit checks
// chunk_index separately. The sum wraps modulo 2^64 and does not depend on the order of the rows.
Result<std::uint64_t> stored_rows_fingerprint(Connection& connection, std::string_view document_id)
{
    // INDEXED BY makes SQLite refuse the statement when the index is missing, rather than quietly
    // scan another way.
    auto statement = OSTREL_TRY(
        connection.prepare("SELECT id, content_hash FROM chunks INDEXED BY idx_chunks_doc_hash WHERE document_id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    while (OSTREL_TRY(statement.step())) {
        // The hash's bytes as SQLite holds them: a long document has tens of thousands of rows.
        const std::span<const std::byte> content_hash = OSTREL_TRY(statement.blob_view(1));
        // The view must be hashed before the next step, which may release SQLite's buffer.
        sum += row_hash(OSTREL_TRY(statement.get<std::int64_t>(0)),
                        std::string_view(reinterpret_cast<const char*>(content_hash.data()), content_hash.size()));
        ++count;
    }
    return sum ^ rows_count_hash(count);
}

Result<std::optional<ChunkSyncResult>> write_chunk_edit(Connection& connection, std::string_view document_id,
                                                        const RememberedRows& rows, const ChunkingEdit& edit,
                                                        const std::optional<VecTableName>& vec_table,
                                                        RememberedRows& written)
{
    // `written` must not be the same object as `rows`: this list is refilled below while the old
    // ids are still being read. A declined edit leaves it untouched.
    std::vector<std::int64_t>& place_ids = written.ids_in_place_order;
    using Declined = std::optional<ChunkSyncResult>;
    const std::vector<std::int64_t>& old_ids = rows.ids_in_place_order;
    const std::size_t first = edit.first_chunk;
    const std::size_t old_end = edit.old_chunk_end;
    // The record counts the chunks after the edit, so this works backwards. With 10 chunks now,
    // first 3, old_end 5 and 3 new chunks, the document had 10 + 2 - 3 = 9. An edit with first
    // beyond old_end would wrap here and is declined by the test below.
    const std::size_t old_count = edit.record.chunk_count + (old_end - first) - edit.chunks.size();
    // The cheap comparisons come first, as the fingerprint reads every row of the document.
    if (old_ids.size() != old_count || first > old_end || old_end > old_count ||
        OSTREL_TRY(stored_rows_fingerprint(connection, document_id)) != rows.fingerprint)
        return Declined();

    // The rows the edit replaces, and the hashes of the chunks that replace them.
    std::vector<HashedRow> replaced;
    std::unordered_set<std::int64_t> replaced_ids;
    for (std::size_t idx = first; idx < old_end; ++idx) {
        auto loaded = OSTREL_TRY(load_row(connection, document_id, old_ids[idx]));
        // The remembered order is trusted only if the row really stands at this place.
        if (!loaded || loaded->row.chunk_index != static_cast<std::int64_t>(idx))
            return Declined();
        replaced_ids.insert(loaded->row.id);
        replaced.push_back(std::move(*loaded));
    }
    std::vector<std::string> hashes;
    hashes.reserve(edit.chunks.size());
    for (const Chunk& chunk : edit.chunks)
        hashes.push_back(chunk_content_hash(chunk.content));

    // Per hash, the replaced rows in id order; and the claims outside the edit stay put.
    std::map<std::string, std::vector<const HashedRow*>, std::less<>> replaced_by_hash;
    // Pointers into `replaced`, which must not grow from here on.
    for (const HashedRow& row : replaced)
        replaced_by_hash[row.content_hash].push_back(&row);
    std::map<std::string, std::size_t, std::less<>> new_counts;
    for (const std::string& hash : hashes)
        ++new_counts[hash];
    // Views of the two maps' keys, each hash once. The maps must keep these keys while the list is
    // used.
    std::vector<std::string_view> touched;
    for (const auto& [hash, list] : replaced_by_hash)
        touched.push_back(hash);
    for (const auto& [hash, number] : new_counts)
        if (!replaced_by_hash.contains(hash))
            touched.push_back(hash);
    // Rows with equal hashes are claimed in id order, so a change inside the edit can alter claims
    // behind it. If replaced row 12 and row 40 behind the edit share a hash and the edit drops
    // that text, the later chunk would claim row 12 instead of 40. Such cases are declined.
    for (std::string_view hash : touched) {
        const std::vector<PlacedRow> all = OSTREL_TRY(rows_with_hash(connection, document_id, hash));
        const auto found = replaced_by_hash.find(hash);
        const std::size_t old_number = found == replaced_by_hash.end() ? 0 : found->second.size();
        const auto counted = new_counts.find(hash);
        const std::size_t new_number = counted == new_counts.end() ? 0 : counted->second;
        // The rows ahead of the edit, then the replaced ones, then those behind it: ids rise with
        // the places, as every sync leaves them.
        std::int64_t previous_index = -1;
        bool behind = false;
        for (const PlacedRow& row : all) {
            // With rows read in id order, a place that repeats or falls back breaks the rising
            // order that reuse depends on.
            if (row.chunk_index <= previous_index)
                return Declined();
            previous_index = row.chunk_index;
            const bool is_replaced = replaced_ids.contains(row.id);
            // A row at a place inside the edit that is not among the replaced ones means two rows
            // share a place.
            if (!is_replaced && row.chunk_index >= static_cast<std::int64_t>(first) &&
                row.chunk_index < static_cast<std::int64_t>(old_end))
                return Declined();
            behind = behind || row.chunk_index >= static_cast<std::int64_t>(old_end);
        }
        // Rows that are only ahead of the edit do not matter, since their chunks claim before
        // those of the edit.
        if (behind && new_number != old_number)
            return Declined();
    }

    // The rows behind the edit move first, so that no place they leave is taken in between.
    const std::size_t new_end = first + edit.chunks.size();
    // Negative when the edit removes more chunks than it adds. With first 3, old_end 5 and 3 new
    // chunks, new_end is 6 and the shift is +1.
    const std::int64_t chunk_shift = static_cast<std::int64_t>(new_end) - static_cast<std::int64_t>(old_end);
    const std::int64_t behind_count = static_cast<std::int64_t>(old_count - old_end);
    // The last check before the writes. It covers rows whose hashes the edit does not touch, which
    // the loop above did not look at.
    if (OSTREL_TRY(count_rows_from(connection, document_id, static_cast<std::int64_t>(old_end))) != behind_count)
        return Declined();
    if (behind_count > 0 && (chunk_shift != 0 || edit.unit_shift != 0)) {
        // Must run before the inserts: a new row at place 5 would satisfy chunk_index >= 5 and be
        // shifted as well. Offsets that are NULL stay NULL.
        auto shift = OSTREL_TRY(connection.prepare(
            "UPDATE chunks SET chunk_index = chunk_index + ?1, start_offset = start_offset + ?2, "
            "end_offset = end_offset + ?2 WHERE document_id = ?3 AND chunk_index >= ?4"));
        OSTREL_TRY_VOID(shift.bind_all(chunk_shift, edit.unit_shift, document_id, static_cast<std::int64_t>(old_end)));
        OSTREL_TRY(shift.execute());
    }

    ChunkSyncResult result;
    // The rows ahead of the edit keep id, place and offsets, so they are listed without a write.
    place_ids.assign(old_ids.begin(), old_ids.begin() + static_cast<std::ptrdiff_t>(first));
    result.unchanged_ids = place_ids;
    std::map<std::string, std::size_t, std::less<>> claimed_per_hash;
    std::unordered_set<std::int64_t> claimed;
    for (std::size_t chunk_idx = 0; chunk_idx < edit.chunks.size(); ++chunk_idx) {
        const Chunk& chunk = edit.chunks[chunk_idx];
        const std::size_t place = first + chunk_idx;
        const HashedRow* kept = nullptr;
        if (const auto found = replaced_by_hash.find(hashes[chunk_idx]); found != replaced_by_hash.end()) {
            // Counts the rows of this hash already given out. With two equal chunks and one
            // replaced row, the first chunk takes the row and the second is inserted.
            std::size_t& taken = claimed_per_hash[hashes[chunk_idx]];
            if (taken < found->second.size())
                kept = found->second[taken++];
        }
        if (!kept) {
            const std::int64_t id = OSTREL_TRY(
                insert_chunk_row(connection, document_id, static_cast<std::int64_t>(place), chunk, hashes[chunk_idx]));
            result.new_ids.push_back(id);
            place_ids.push_back(id);
            continue;
        }
        claimed.insert(kept->row.id);
        // Equal content does not mean an equal place or equal offsets, so the kept row is passed
        // on with both its old values and its new chunk.
        OSTREL_TRY_VOID(rewrite_kept_row(connection, kept->row, place, chunk));
        result.unchanged_ids.push_back(kept->row.id);
        place_ids.push_back(kept->row.id);
    }
    // These rows were shifted above; only their ids are added, after the edit's, to keep the list
    // in place order.
    for (std::size_t idx = old_end; idx < old_count; ++idx) {
        result.unchanged_ids.push_back(old_ids[idx]);
        place_ids.push_back(old_ids[idx]);
    }
    // Deletion follows the inserts, so a new row cannot receive the id of a replaced one. The
    // fingerprint step below relies on that to tell them apart.
    for (const HashedRow& row : replaced)
        if (!claimed.contains(row.row.id))
            result.deleted_ids.push_back(row.row.id);
    // `replaced` is in place order, which across different hashes need not be id order.
    std::sort(result.deleted_ids.begin(), result.deleted_ids.end());
    for (std::int64_t id : result.deleted_ids)
        OSTREL_TRY_VOID(delete_chunk_row(connection, id, vec_table));
    result.total_chunks = place_ids.size();

    // The fingerprint is a sum over the rows: the rows that went leave it, the new ones join it.
    std::uint64_t sum = rows.fingerprint ^ rows_count_hash(old_count);
    // Unsigned subtraction undoes the earlier addition exactly, even where the sum has wrapped.
    for (const HashedRow& row : replaced)
        if (!claimed.contains(row.row.id))
            sum -= row_hash(row.row.id, row.content_hash);
    for (std::size_t chunk_idx = 0; chunk_idx < edit.chunks.size(); ++chunk_idx) {
        const std::int64_t id = place_ids[first + chunk_idx];
        // An id among the replaced ones is a kept row with the same hash, so its value is already
        // in the sum. Shifted rows need no change either, as places are not hashed.
        if (!replaced_ids.contains(id))
            sum += row_hash(id, hashes[chunk_idx]);
    }
    // Equals what stored_rows_fingerprint would compute now, so the next edit can be checked
    // against it.
    written.fingerprint = sum ^ rows_count_hash(place_ids.size());
    return std::optional<ChunkSyncResult>(std::move(result));
}

} // namespace ostrel::indexing
