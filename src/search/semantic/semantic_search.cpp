/*
 * Runs a chunk search from text to ranked hits. `search_chunks` checks the indexing setting, the
 * default model and its embedder in that order, then `query_nearest_chunks` embeds the text and
 * hands the vector to `vector_search_chunks`. What comes back is a list of id and distance pairs,
 * and `load_chunks_by_ids` needs those pairs both to fetch rows and to work out scores. No state
 * is kept between calls; the pairs are all that passes from one lock hold to the next, so a chunk
 * deleted in between drops out when its row is looked up.
 */
#include "search/semantic/semantic_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/database.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/embedding_models.hpp"
#include "embeddings/embedding_text.hpp"
#include "engine/embedding_server.hpp"
#include "indexing/indexing_switch.hpp"
#include "models/gguf_classification.hpp"
#include "search/semantic/vector_scan.hpp"
#include "util/log.hpp"

namespace ostrel::search {

namespace {

// Builds the inside of an `IN (...)` list: a count of 3 gives "?,?,?". SQLite numbers bare
// question marks from 1 in reading order, which is what lets `load_chunks_by_ids` bind by
// position. Zero gives an empty string, and that caller returns before asking for it.
std::string placeholders(std::size_t count)
{
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
        list += i == 0 ? "?" : ",?";
    return list;
}

// sqlite-vec's largest k; a larger limit is refused by sqlite-vec itself.
constexpr std::uint64_t kMaxScannedNeighbours = 4096;

// A limit beyond SQLite's integers is refused by sqlite-vec like any limit above 4096.
std::int64_t bound_limit(std::uint64_t limit)
{
    // The minimum is taken while the value is still unsigned. Casting first would turn a limit of
    // 2^63 into a negative number; this way it becomes 2^63 - 1.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(limit, std::numeric_limits<std::int64_t>::max()));
}

// The chunks whose vectors count in `table` (?3), optionally of one document (?4).
std::string counted_chunks(bool one_document)
{
    // ?4 exists in the statement only in the one-document form, so the caller binds it under the
    // same condition; SQLite rejects a bind to a parameter the statement lacks.
    if (!one_document)
        return "AND chunk_id IN (SELECT chunk_id FROM chunk_embeddings WHERE vec_table = ?3)";
    return "AND chunk_id IN (SELECT e.chunk_id FROM chunk_embeddings e JOIN chunks c ON c.id = e.chunk_id "
           "WHERE e.vec_table = ?3 AND c.document_id = ?4)";
}

// Reads by column position, so the SELECT list in `load_chunks_by_ids` and these indexes must
// change together. Nullable columns are read as optionals: a NULL section path is then a value to
// copy, while a column that fails to convert makes the whole row nullopt.
std::optional<ChunkSearchHit> read_hit(const Statement& row, const std::vector<NearestChunk>& nearest)
{
    ChunkSearchHit hit;
    auto chunk_id = row.get<std::int64_t>(0);
    auto document_id = row.get<std::string>(1);
    auto content = row.get<std::string>(2);
    auto section_path = row.get<std::optional<std::string>>(3);
    auto start_offset = row.get<std::optional<std::int32_t>>(4);
    auto end_offset = row.get<std::optional<std::int32_t>>(5);
    auto title = row.get<std::string>(6);
    auto file_path = row.get<std::optional<std::string>>(7);
    if (!chunk_id || !document_id || !content || !section_path || !start_offset || !end_offset || !title || !file_path)
        return std::nullopt;
    hit.chunk_id = *chunk_id;
    hit.document_id = std::move(*document_id);
    hit.content = std::move(*content);
    hit.section_path = std::move(*section_path);
    hit.start_offset = *start_offset;
    hit.end_offset = *end_offset;
    hit.document_title = std::move(*title);
    hit.file_path = std::move(*file_path);
    // Rows arrive in the statement's order, not in that of `nearest`, so the distance is looked up
    // by id. Should an id occur twice in the list, its first distance counts.
    auto found = std::find_if(nearest.begin(), nearest.end(),
                              [&](const NearestChunk& candidate) { return candidate.chunk_id == hit.chunk_id; });
    hit.score = found == nearest.end() ? 0.0F : score_for_distance(found->distance);
    hit.match_type = "vector";
    return hit;
}

auto command_logger() { return log::get("ostrel_lib::commands::indexing"); }

} // namespace

// Both ends are clamped because a cosine distance runs from 0 to 2 and may round slightly below 0:
// 0.25 scores 0.75, 1.4 scores 0, and -0.1 would score 1. NaN scores 0, since std::max keeps its
// first argument when the comparison is false.
float score_for_distance(float distance) { return std::min(1.0F, std::max(0.0F, 1.0F - distance)); }

std::optional<float> match_distance_bound(std::string_view model_name)
{
    if (models::is_known_embedding_family(model_name))
        return kMaxMatchDistance;
    // An empty optional switches the distance test off altogether; it is not a bound of zero.
    return std::nullopt;
}

namespace {

// A distance that is not a number (a zero vector) never survives; one beyond the bound neither.
bool within(float distance, std::optional<float> max_distance)
{
    // The NaN test has to stand by itself: with a bound, the comparison would already reject NaN,
    // but without one nothing else would.
    return !std::isnan(distance) && (!max_distance || distance <= *max_distance);
}

} // namespace

// Takes one of two routes. The scan in `scan_nearest_vectors` is tried first when its conditions
// hold; a document filter, a limit outside 1 to 4096 or a table it cannot read leads on to
// sqlite-vec's MATCH query. On both, the bound is applied after the nearest have been chosen, so
// it trims the far end: distances 0.2, 0.5 and 0.7 with limit 3 and bound 0.6 give two pairs.
Result<std::vector<NearestChunk>> vector_search_chunks(Database& database, const VecTableName& table,
                                                       const std::vector<float>& query_vector, std::uint64_t limit,
                                                       const std::optional<std::string>& document_id,
                                                       std::optional<float> max_distance)
{
    // Held until the function returns, so the list of counted ids, the scan and the fallback
    // statements all run under the same hold.
    auto connection = database.lock();
    // Without a document filter, the table's stored vectors are scanned here, in place: sqlite-vec
    // copies every chunk of vectors for each query. The answer is the one its search gives (see
    // vector_scan.hpp), an empty table's included; a table this scan cannot read is left to
    // sqlite-vec.
    if (!document_id && limit >= 1 && limit <= kMaxScannedNeighbours) {
        auto counted = OSTREL_TRY(connection->prepare("SELECT chunk_id FROM chunk_embeddings WHERE vec_table = ?1"));
        OSTREL_TRY_VOID(counted.bind(1, table.text()));
        std::vector<std::int64_t> allowed;
        while (OSTREL_TRY(counted.step()))
            allowed.push_back(OSTREL_TRY(counted.get<std::int64_t>(0)));
        // The scan looks ids up with a binary search, which gives wrong answers on an unsorted
        // list.
        std::sort(allowed.begin(), allowed.end());
        // The scan reads every vector's page; through a map of the whole file instead of a read
        // of the file each (until the database's next rest). Without the map it is only slower.
        if (auto mapped = map_whole_file(*connection); !mapped)
            log::get("ostrel_lib::services::search")->warn("The database file was not mapped for the vector scan: {}",
                                                           mapped.error().message());
        auto scanned = OSTREL_TRY(scan_nearest_vectors(*connection, table, query_vector, limit, allowed));
        // An empty optional means the scan could not read the table, and control goes on to
        // sqlite-vec. An empty list is a finished answer and is returned from here.
        if (scanned) {
            std::vector<NearestChunk> pairs;
            for (const ScannedNeighbour& neighbour : *scanned) {
                // NaN (a zero vector) is what sqlite-vec answers as NULL: skipped, as below.
                if (!within(neighbour.distance, max_distance))
                    continue;
                pairs.push_back({neighbour.row_id, neighbour.distance});
            }
            return pairs;
        }
    }

    // An empty table has no neighbours. The check comes after the scan, which answers an empty
    // table itself: sqlite-vec starts a full scan of the table, even for its first row, by sorting
    // every row id it holds.
    auto any = OSTREL_TRY(connection->prepare(str_cat("SELECT EXISTS(SELECT 1 FROM ", table.quoted(), " LIMIT 1)")));
    if (!OSTREL_TRY(any.step()) || !OSTREL_TRY(any.get<bool>(0)))
        return std::vector<NearestChunk>{};

    // The id filter belongs to the nearest-neighbour query itself. Filtering its result instead
    // would let vectors that do not count use up places within the limit.
    auto nearest = OSTREL_TRY(connection->prepare(str_cat("SELECT chunk_id, distance\nFROM ", table.quoted(),
                                                          "\nWHERE embedding MATCH ?1\n", counted_chunks(document_id.has_value()),
                                                          "\nORDER BY distance\nLIMIT ?2")));
    OSTREL_TRY_VOID(nearest.bind_floats(1, query_vector));
    OSTREL_TRY_VOID(nearest.bind(2, bound_limit(limit)));
    OSTREL_TRY_VOID(nearest.bind(3, table.text()));
    if (document_id)
        OSTREL_TRY_VOID(nearest.bind(4, *document_id));

    std::vector<NearestChunk> pairs;
    while (OSTREL_TRY(nearest.step())) {
        auto chunk_id = nearest.get<std::int64_t>(0);
        // A zero vector has no cosine distance: sqlite-vec gives NULL, which must not read as 0.
        auto distance = nearest.get<std::optional<double>>(1);
        // Three separate cases are skipped: an id that does not convert, a distance that does not
        // convert, and a distance that is NULL.
        if (!chunk_id || !distance || !*distance)
            continue;
        // Narrowed before the bound is tested, so that both routes compare 32-bit floats. As a
        // double, 0.60000003 lies above 0.6F; narrowed, it equals 0.6F and is kept.
        const float narrowed = static_cast<float>(**distance);
        if (!within(narrowed, max_distance))
            continue;
        pairs.push_back({*chunk_id, narrowed});
    }
    return pairs;
}

Result<std::vector<NearestChunk>> query_nearest_chunks(Database& database, std::string_view query,
                                                       engine::EmbeddingProvider& embedder, std::uint64_t limit,
                                                       const std::optional<std::string>& document_id,
                                                       std::optional<float> max_distance)
{
    // Embedding comes first, so when it fails the function returns before the active table is
    // looked up.
    const auto vector = OSTREL_TRY(embedder.embed_text(embeddings::lower_case_for_embedding(query)));
    const auto table = OSTREL_TRY(embeddings::resolve_active_vec_table(database));
    return vector_search_chunks(database, table, vector, limit, document_id, max_distance);
}

Result<std::vector<ChunkSearchHit>> load_chunks_by_ids(Database& database, const std::vector<NearestChunk>& nearest)
{
    std::vector<ChunkSearchHit> hits;
    if (nearest.empty())
        return hits;
    {
        // The block ends the statement and then the lock before sorting, which needs no database.
        auto connection = database.lock();
        auto rows = OSTREL_TRY(connection->prepare(str_cat(
            "SELECT c.id, c.document_id, c.content, c.section_path, c.start_offset, c.end_offset, d.title, d.file_path\n"
            "FROM chunks c\nJOIN document_index d ON c.document_id = d.id\nWHERE c.id IN (",
            placeholders(nearest.size()), ")\nAND NOT ", PLAYBOOK_EXCLUSION)));
        for (std::size_t pair_idx = 0; pair_idx < nearest.size(); ++pair_idx)
            OSTREL_TRY_VOID(rows.bind(static_cast<int>(pair_idx + 1), nearest[pair_idx].chunk_id));
        while (OSTREL_TRY(rows.step())) {
            // A row that cannot be read costs one hit and not the whole search.
            if (auto hit = read_hit(rows, nearest))
                hits.push_back(std::move(*hit));
        }
    }
    // The IN list gives no order by distance, so ranking happens here. Ties are common among far
    // chunks when there is no bound: distances 1.1 and 1.3 both score 0, and the stable sort
    // leaves them as they came.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ChunkSearchHit& left, const ChunkSearchHit& right) { return left.score > right.score; });
    return hits;
}

bool document_has_embeddings(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    // The lookup is given the connection already held, so it shares one lock hold with the
    // statement below.
    auto table = embeddings::resolve_active_vec_table(*connection);
    if (!table)
        return false;
    // The lambda gives OSTREL_TRY a function returning `Result` to leave early from. The outer
    // function returns a plain bool and turns any such error into a warning and false.
    auto answer = [&]() -> Result<bool> {
        auto statement = OSTREL_TRY(connection->prepare("SELECT EXISTS(\nSELECT 1 FROM chunks c\n"
                                                        "JOIN chunk_embeddings e ON e.chunk_id = c.id\n"
                                                        "WHERE c.document_id = ?1 AND e.vec_table = ?2\n)"));
        OSTREL_TRY_VOID(statement.bind_all(document_id, table->text()));
        if (!OSTREL_TRY(statement.step()))
            return false;
        return statement.get<bool>(0);
    }();
    if (!answer) {
        log::get("ostrel_lib::services::search")
            ->warn("document_has_embeddings({}) failed, treating as unindexed: {}", document_id, answer.error().message());
        return false;
    }
    return *answer;
}

Result<bool> is_indexing_enabled(Database& database) { return read_indexing_enabled(database); }

nlohmann::ordered_json to_json(const ChunkSearchResponse& response)
{
    nlohmann::ordered_json out;
    // Set to an array up front so that an empty search is written as [] and not null. The ordered
    // type keeps "results" ahead of "status".
    out["results"] = nlohmann::ordered_json::array();
    for (const ChunkSearchHit& hit : response.results)
        out["results"].push_back(to_json(hit));
    out["status"] = response.status == SearchStatus::Ok ? "ok" : "service_unavailable";
    return out;
}

Result<ChunkSearchResponse> search_chunks(App& app, Database& database, std::string_view query,
                                          std::optional<std::uint64_t> limit)
{
    const ChunkSearchResponse unavailable{{}, SearchStatus::ServiceUnavailable};
    // An unreadable setting counts as off, and the default response carries the status Ok, so the
    // caller sees an ordinary empty result.
    if (!is_indexing_enabled(database).value_or(false))
        return ChunkSearchResponse{};
    auto model = load_default_embedding_model(database);
    if (!model) {
        command_logger()->warn("search_chunks: no embedding model: {}", model.error().message());
        return unavailable;
    }
    auto embedder = engine::local_embedder_for_model(app, model->name);
    if (!embedder) {
        command_logger()->warn("search_chunks: failed to create provider: {}", embedder.error().message());
        return unavailable;
    }
    // Passing no document id is what makes the in-place scan possible. The bound follows the name
    // of the model that embeds the text.
    auto nearest = query_nearest_chunks(database, query, **embedder, limit.value_or(kDefaultChunkSearchLimit), std::nullopt,
                                        match_distance_bound(model->name));
    if (!nearest) {
        command_logger()->warn("search_chunks: vector search failed: {}", nearest.error().message());
        return unavailable;
    }
    return ChunkSearchResponse{OSTREL_TRY(load_chunks_by_ids(database, *nearest)), SearchStatus::Ok};
}

} // namespace ostrel::search
