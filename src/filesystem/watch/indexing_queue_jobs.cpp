#include "filesystem/watch/indexing_queue_jobs.hpp"

#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/vec_tables.hpp"
#include "filesystem/watch/watch_log.hpp"
#include "util/log.hpp"

namespace ostrel::queue_ops {

Result<void> remove_document_embeddings(Database& database, std::string_view document_id)
{
    return database.transaction([&](Connection& connection) -> Result<void> {
        std::vector<std::string> tables;
        {
            auto statement = OSTREL_TRY(connection.prepare(
                "SELECT DISTINCT ce.vec_table FROM chunk_embeddings ce JOIN chunks c ON c.id = ce.chunk_id "
                "WHERE c.document_id = ?1"));
            OSTREL_TRY_VOID(statement.bind(1, document_id));
            while (OSTREL_TRY(statement.step()))
                tables.push_back(OSTREL_TRY(statement.get<std::string>(0)));
        }
        for (const std::string& table : tables) {
            const auto name = VecTableName::parse(table);
            if (!name) {
                log::get(k_fs_dispatch_log_target)->warn("Skipping invalid vector table name: {}", table);
                continue;
            }
            auto statement = OSTREL_TRY(connection.prepare(
                "DELETE FROM " + name->quoted() + " WHERE chunk_id IN (SELECT id FROM chunks WHERE document_id = ?1)"));
            OSTREL_TRY_VOID(statement.bind(1, document_id));
            OSTREL_TRY(statement.execute());
        }
        auto statement = OSTREL_TRY(connection.prepare(
            "DELETE FROM chunk_embeddings WHERE chunk_id IN (SELECT id FROM chunks WHERE document_id = ?1)"));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        OSTREL_TRY(statement.execute());
        return ok();
    });
}

Result<void> delete_document_index_entry(Database& database, std::string_view document_id)
{
    auto connection = database.lock();
    for (std::string_view sql : {"DELETE FROM chunks WHERE document_id = ?1", "DELETE FROM document_index WHERE id = ?1"}) {
        auto statement = OSTREL_TRY(connection->prepare(sql));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        OSTREL_TRY(statement.execute());
    }
    return ok();
}

} // namespace ostrel::queue_ops
