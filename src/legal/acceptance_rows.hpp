#pragma once

// The statements of the audit trail `acceptances`. Rows are only ever inserted: a withdrawal is a
// row of its own, never a change to an earlier one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/connection.hpp"
#include "util/result.hpp"

namespace ostrel::legal {

// One row as this system writes it; `account_id`, `ip_hash`, `user_agent_hash` and `notes` stay
// NULL. `withdrawn_at` is set, to the call's time, exactly for a revocation.
struct AcceptanceRow {
    std::string document_id;
    std::string document_version;
    std::string accepted_at; // UTC, RFC 3339 with "+00:00"; shared by the rows of one call
    std::string locale;
    std::string app_version;
    std::string os_platform;
    std::string device_id_hash;
    std::string acceptance_method;
    std::optional<std::string> withdrawn_at;
};

// Inserts `row` on `connection`, whose `Database` lock the caller holds (inside the transaction of
// a whole call). Gives the new row id, or SQLite's message.
Result<std::int64_t> insert_acceptance(Connection& connection, const AcceptanceRow& row);

// The version of the latest acceptance of `document_id` that still counts, or none. Rows are
// ordered by `accepted_at` (text order), then by insertion. Rows whose `withdrawn_at` is set are
// not acceptances; a revocation ("settings_revocation") later than an acceptance cancels it, also
// in rows written before revocations were marked withdrawn. Fails with SQLite's message.
Result<std::optional<std::string>> latest_counted_acceptance(Connection& connection, std::string_view document_id);

} // namespace ostrel::legal
