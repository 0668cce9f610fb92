/*
 * Writes the audit trail one row at a time and reads back the single row that decides whether a
 * document counts as accepted. Both functions prepare a statement on a connection the caller
 * supplies and hand a database failure back as the result. Neither begins nor ends a transaction.
 */
#include "legal/acceptance_rows.hpp"

namespace ostrel::legal {

Result<std::int64_t> insert_acceptance(Connection& connection, const AcceptanceRow& row)
{
    auto statement = OSTREL_TRY(connection.prepare(
        "INSERT INTO acceptances (document_id, document_version, accepted_at, locale, app_version, os_platform, "
        "device_id_hash, acceptance_method, withdrawn_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    // Values bind by position: the nine arguments follow the column list, so a new column needs
    // the same place in both, and a placeholder of its own.
    OSTREL_TRY_VOID(statement.bind_all(row.document_id, row.document_version, row.accepted_at, row.locale,
                                       row.app_version, row.os_platform, row.device_id_hash, row.acceptance_method,
                                       row.withdrawn_at));
    OSTREL_TRY(statement.execute());
    return connection.last_insert_rowid();
}

Result<std::optional<std::string>> latest_counted_acceptance(Connection& connection, std::string_view document_id)
{
    // The latest acceptance or revocation decides: a revocation row is read here only to cancel
    // what came before it.
    auto statement = OSTREL_TRY(connection.prepare(
        "SELECT document_version, acceptance_method = 'settings_revocation' FROM acceptances "
        "WHERE document_id = ?1 AND (withdrawn_at IS NULL OR acceptance_method = 'settings_revocation') "
        "ORDER BY accepted_at DESC, id DESC LIMIT 1"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<std::string>{};
    // With an acceptance at 10:00 and a revocation at 11:00, the single row fetched is the
    // revocation, so the answer is none although the older row still exists.
    if (OSTREL_TRY(statement.get<bool>(1)))
        return std::optional<std::string>{};
    return std::optional<std::string>(OSTREL_TRY(statement.get<std::string>(0)));
}

} // namespace ostrel::legal
