#pragma once

// The cost log: one row of `request_cost_log` per finished document-chat turn, priced from the
// token usage of the model answer that ended the turn with the built-in price table. Logging a
// cost never disturbs the chat: a missing database or usage skips the row, and a failed insert is
// only logged ("[CostLog] ...", target ostrel_lib::services::chat::cost).

#include <cstdint>
#include <optional>
#include <string>

#include "app/price_table.hpp"
#include "chat_context/prompt_pipeline.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

namespace costs {

// What the chat turn hands over at its end.
struct RequestCost {
    std::string document_id;
    providers::ProviderType provider = providers::ProviderType::Local;
    std::string model;
    std::optional<providers::Usage> usage; // of the answer that ended the turn
    chat_context::PromptZoneStats zones; // of the turn's prompt
    std::uint32_t messages_total = 0;      // messages of the turn's model conversation at its end
    std::optional<std::string> routed_tier; // "local", "haiku", "sonnet", "opus"; none when not routed
    std::string routing_reason;
    bool user_model_override = false;
};

// One row as it is inserted, in the column order of the statement.
struct CostLogRow {
    std::string document_id;
    std::string provider; // "cloud" or "local"
    std::string model;
    std::int64_t input_tokens = 0;
    std::int64_t output_tokens = 0;
    std::int64_t cached_tokens = 0;
    double estimated_cost_usd = 0;
    float compression_ratio = 1.0F;
    double cache_hit_ratio = 0;
    std::int64_t zone_a_tokens = 0;
    std::int64_t zone_b_tokens = 0;
    std::int64_t zone_c_tokens = 0;
    std::int64_t zone_d_tokens = 0;
    std::int64_t messages_total = 0;
    std::optional<std::string> routed_tier;
    std::string routing_reason;
    bool user_model_override = false;
};

// The row for `cost`, priced with `prices` (none: the table did not parse, every row costs 0).
// A local answer always costs 0. Needs the usage; without it there is no row.
std::optional<CostLogRow> cost_log_row(const RequestCost& cost, const std::optional<PriceTable>& prices);

// The single INSERT of a row, under the database lock. SQLite's error on failure.
Result<void> insert_cost_log_row(Database& database, const CostLogRow& row);

// Writes the row of `cost` with the built-in price table. Nothing happens without a database;
// without usage a debug line says the row was skipped; a failed insert is logged as a warning.
// Never fails its caller.
void log_request_cost(Database* database, const RequestCost& cost);

} // namespace costs
} // namespace ostrel
