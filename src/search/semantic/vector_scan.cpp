/*
 * Finds the nearest vectors by reading sqlite-vec's own storage tables. A stored chunk here is a
 * block of vector slots, and the row ids in it are the ids that `allowed` lists. For each block
 * the code picks the usable slots, computes their distances in one batch, takes the block's best
 * and merges them into a running list of at most `k`. Blocks are visited by ascending id, and ties
 * are settled by fixed rules, so the order of equal distances depends on both.
 */
#include "search/semantic/vector_scan.hpp"

#include <algorithm>
#include <cstring>

#include "database/connection.hpp"
#include "search/semantic/cosine_distances.hpp"
#include "util/text.hpp"

namespace ostrel::search {

namespace {

// Bits count from the lowest of each byte: index 10 is bit 2 of byte 1. The index is not checked,
// so the caller must have compared the bitmap's size with the slot count.
bool bit_set(std::span<const std::byte> bitmap, std::size_t index)
{
    return (std::to_integer<unsigned>(bitmap[index / 8]) >> (index % 8)) & 1U;
}

// The `k` best slots of one chunk, as sqlite-vec picks them: each round the last candidate slot
// not yet taken whose distance is at most the first such slot's and every later winner's.
void chunk_best(const std::vector<float>& distances, const std::vector<char>& candidate, std::size_t k,
                std::vector<std::size_t>& out)
{
    out.clear();
    std::vector<char> taken(distances.size(), 0);
    for (std::size_t round = 0; round < k; ++round) {
        std::size_t best = 0;
        while (best < distances.size() && (taken[best] || !candidate[best]))
            ++best;
        // No candidate is left, so fewer than `k` slots are returned.
        if (best >= distances.size())
            return;
        // Because the comparison is `<=`, the later of two equal slots wins. Distances 0.3, 0.1,
        // 0.1 with `k` 2 give slot 2 and then slot 1.
        for (std::size_t slot = 0; slot < distances.size(); ++slot)
            if (distances[slot] <= distances[best] && !taken[slot] && candidate[slot])
                best = slot;
        out.push_back(best);
        taken[best] = 1;
    }
}

} // namespace

// Has three outcomes: an error when a read fails, an empty optional when the storage does not look
// as expected, and otherwise the neighbours, nearest first. `allowed` must be sorted in ascending
// order.
Result<std::optional<std::vector<ScannedNeighbour>>> scan_nearest_vectors(Connection& connection,
                                                                          const VecTableName& table,
                                                                          std::span<const float> query, std::size_t k,
                                                                          const std::vector<std::int64_t>& allowed)
{
    using Answer = std::optional<std::vector<ScannedNeighbour>>;
    const std::string name = table.text();
    // The chunks' row ids and slot maps first (a few KB each), then each chunk's vectors by a
    // lookup of its own: joined in one statement, the planner either sorted the vectors' blobs in a
    // temporary tree or scanned the vectors' table again for every chunk.
    struct StoredChunk {
        std::int64_t id = 0;
        std::vector<std::byte> rowids;
        std::vector<std::byte> validity;
    };
    std::vector<StoredChunk> stored;
    {
        // The order matters to the result, since the merge below favours blocks seen earlier when
        // distances are equal.
        auto chunks = connection.prepare(str_cat("SELECT chunk_id, rowids, validity FROM \"", name,
                                                 "_chunks\" ORDER BY chunk_id"));
        if (!chunks)
            return Answer();
        while (OSTREL_TRY(chunks->step()))
            stored.push_back({OSTREL_TRY(chunks->get<std::int64_t>(0)),
                              OSTREL_TRY(chunks->get<std::vector<std::byte>>(1)),
                              OSTREL_TRY(chunks->get<std::vector<std::byte>>(2))});
    }
    auto vectors_of = connection.prepare(str_cat("SELECT vectors FROM \"", name, "_vector_chunks00\" WHERE rowid = ?1"));
    if (!vectors_of)
        return Answer();
    // These buffers live outside the loop so that their memory is reused from block to block.
    std::vector<ScannedNeighbour> best;
    std::vector<ScannedNeighbour> merged;
    std::vector<float> distances;
    std::vector<char> candidate;
    std::vector<std::size_t> chunk_top;
    std::vector<std::size_t> candidate_slots;
    std::vector<const std::byte*> candidate_vectors;
    std::vector<float> candidate_distances;
    const CosineQuery cosine(query);
    const std::size_t width = query.size();
    for (const StoredChunk& chunk : stored) {
        OSTREL_TRY_VOID(vectors_of->bind(1, chunk.id));
        // Gives up the whole scan and not just this block, because a list lacking some vectors
        // would look like a complete answer.
        if (!OSTREL_TRY(vectors_of->step()))
            return Answer();
        const std::span<const std::byte> rowids(chunk.rowids);
        const std::span<const std::byte> validity(chunk.validity);
        const auto vectors = OSTREL_TRY(vectors_of->blob_view(0));
        const std::size_t slots = rowids.size() / sizeof(std::int64_t);
        // For 1024 slots of width 768 this wants 8192 bytes of row ids, at least 128 of validity
        // and 3145728 of vectors. A query of another width fails the last test too, which leaves
        // the case to sqlite-vec.
        if (slots == 0 || rowids.size() % sizeof(std::int64_t) != 0 || validity.size() * 8 < slots ||
            vectors.size() != slots * width * sizeof(float))
            return Answer();
        distances.assign(slots, 0.0F);
        // Unused slots keep a distance of 0, which would look nearest of all; this mask is what
        // keeps `chunk_best` away from them.
        candidate.assign(slots, 0);
        candidate_slots.clear();
        candidate_vectors.clear();
        for (std::size_t slot = 0; slot < slots; ++slot) {
            if (!bit_set(validity, slot))
                continue;
            std::int64_t row_id = 0;
            // Copied out because a blob's bytes need not be aligned for a 64-bit integer.
            std::memcpy(&row_id, rowids.data() + slot * sizeof(std::int64_t), sizeof(row_id));
            if (!std::binary_search(allowed.begin(), allowed.end(), row_id))
                continue;
            candidate[slot] = 1;
            candidate_slots.push_back(slot);
            // Points into the current blob, so the list is refilled for each block and used before
            // the statement moves on.
            candidate_vectors.push_back(vectors.data() + slot * width * sizeof(float));
        }
        if (candidate_slots.empty())
            continue;
        candidate_distances.resize(candidate_slots.size());
        cosine.distances(candidate_vectors, candidate_distances);
        // Puts the packed results back at their slots, as `chunk_best` breaks ties by slot number.
        // With candidates in slots 2 and 5, the second result goes to `distances[5]`.
        for (std::size_t candidate_idx = 0; candidate_idx < candidate_slots.size(); ++candidate_idx)
            distances[candidate_slots[candidate_idx]] = candidate_distances[candidate_idx];
        chunk_best(distances, candidate, std::min(k, slots), chunk_top);
        // The running list and the chunk's best, merged: of equal distances the running list's first.
        merged.clear();
        std::size_t from_best = 0;
        std::size_t from_chunk = 0;
        // With `k` 3, a running list of 0.1, 0.4 and a block's 0.2, 0.4 become 0.1, 0.2, 0.4, the
        // last from the running list.
        while (merged.size() < k && (from_best < best.size() || from_chunk < chunk_top.size())) {
            const bool take_best =
                from_chunk >= chunk_top.size() ||
                (from_best < best.size() && best[from_best].distance <= distances[chunk_top[from_chunk]]);
            if (take_best) {
                merged.push_back(best[from_best++]);
            } else {
                const std::size_t slot = chunk_top[from_chunk++];
                std::int64_t row_id = 0;
                std::memcpy(&row_id, rowids.data() + slot * sizeof(std::int64_t), sizeof(row_id));
                merged.push_back({row_id, distances[slot]});
            }
        }
        best.swap(merged);
    }
    // With no stored vectors this is a present but empty list, which the caller takes as the
    // answer.
    return Answer(std::move(best));
}

} // namespace ostrel::search
