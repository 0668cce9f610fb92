#include "indexing/indexing_queue_fill.hpp"

#include "database/database.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

constexpr const char* kEnqueueUnchunked =
    "INSERT INTO indexing_queue (document_id, operation, priority, status) "
    "SELECT d.id, 'chunk', ?1, 'pending' FROM document_index d LEFT JOIN chunks c ON d.id = c.document_id "
    "WHERE c.id IS NULL AND d.file_path LIKE ?2 ESCAPE '\\' AND d.file_path NOT LIKE '%/.config/%' "
    "AND NOT (d.file_path LIKE '%.playbook.md' AND d.file_path NOT LIKE '%/.playbook.md') "
    "AND d.id NOT IN (SELECT document_id FROM indexing_queue WHERE operation = 'chunk' AND status IN ('pending', "
    "'processing'))";

constexpr const char* kEnqueueUnembedded =
    "INSERT INTO indexing_queue (document_id, operation, priority, model_id, status) "
    "SELECT DISTINCT c.document_id, 'embed', ?1, ?2, 'pending' FROM chunks c JOIN document_index d ON c.document_id = "
    "d.id LEFT JOIN chunk_embeddings ce ON c.id = ce.chunk_id WHERE ce.chunk_id IS NULL AND d.file_path LIKE ?3 "
    "ESCAPE '\\' AND c.document_id NOT IN (SELECT document_id FROM indexing_queue WHERE operation = 'embed' AND "
    "status IN ('pending', 'processing'))";

} // namespace

Result<std::int64_t> enqueue_unchunked_documents(Database& database, const std::vector<std::string>& roots,
                                                 std::int64_t priority)
{
    auto connection = database.lock();
    std::int64_t added = 0;
    for (const auto& root : roots) {
        auto statement = OSTREL_TRY(connection->prepare(kEnqueueUnchunked));
        OSTREL_TRY_VOID(statement.bind(1, priority));
        OSTREL_TRY_VOID(statement.bind(2, build_folder_like_pattern(root).pattern));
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
        auto statement = OSTREL_TRY(connection->prepare(kEnqueueUnembedded));
        OSTREL_TRY_VOID(statement.bind(1, priority));
        OSTREL_TRY_VOID(statement.bind(2, model_id));
        OSTREL_TRY_VOID(statement.bind(3, build_folder_like_pattern(root).pattern));
        added += OSTREL_TRY(statement.execute());
    }
    return added;
}

} // namespace ostrel
