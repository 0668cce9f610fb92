/*
 * Turns the token usage of a finished chat turn into one database row and inserts it.
 * log_request_cost drives the steps: cost_log_row computes the row from its arguments alone,
 * without touching the database, and insert_cost_log_row writes it under the lock. Errors travel
 * as results up to log_request_cost, which ends them in a log line.
 */
#include "costs/cost_log.hpp"

#include "database/database.hpp"
#include "util/log.hpp"

namespace ostrel::costs {

namespace {

auto logger() { return log::get("ostrel_lib::services::chat::cost"); }

} // namespace

std::optional<CostLogRow> cost_log_row(const RequestCost& cost, const std::optional<PriceTable>& prices)
{
    // Without usage there is no row at all, rather than a row of zeros that would lower the
    // averages of the cost summary.
    if (!cost.usage)
        return std::nullopt;
    const providers::Usage& usage = *cost.usage;
    // A cache count the provider did not report becomes 0, so the row cannot tell "not reported"
    // from "none".
    const TokenUsage tokens{
        .input_tokens = usage.input_tokens,
        .output_tokens = usage.output_tokens,
        .cache_read_tokens = usage.cache_read_input_tokens.value_or(0),
        .cache_write_tokens = usage.cache_creation_input_tokens.value_or(0),
    };

    CostLogRow row;
    row.document_id = cost.document_id;
    row.provider = std::string(providers::display_name(cost.provider));
    row.model = cost.model;
    row.input_tokens = static_cast<std::int64_t>(tokens.input_tokens);
    row.output_tokens = static_cast<std::int64_t>(tokens.output_tokens);
    // Only cache reads have a column. Cache writes reach the row indirectly, through the prompt
    // total below and through the token counts given to the pricing.
    row.cached_tokens = static_cast<std::int64_t>(tokens.cache_read_tokens);
    if (cost.provider == providers::ProviderType::Cloud && prices)
        row.estimated_cost_usd = request_cost(*prices, cost.model, tokens);

    const chat_context::PromptZoneStats& zones = cost.zones;
    // Before divided by after: history cut from 12000 to 4000 tokens gives 3.0, logged as "3.0x".
    // An empty history after compression gives 1.0 and avoids a division by zero.
    row.compression_ratio = zones.history_tokens_after == 0 ? 1.0F
                                                            : static_cast<float>(zones.history_tokens_before) /
                                                                  static_cast<float>(zones.history_tokens_after);
    // The three counts are taken as separate parts of the prompt. With 1000 input, 8000 read and
    // 1000 written tokens the total is 10000 and the hit ratio 0.8.
    const std::uint64_t prompt_tokens = tokens.input_tokens + tokens.cache_read_tokens + tokens.cache_write_tokens;
    row.cache_hit_ratio =
        prompt_tokens == 0 ? 0.0 : static_cast<double>(tokens.cache_read_tokens) / static_cast<double>(prompt_tokens);

    // Summed in 64 bits: two counts near the 32-bit limit must not wrap.
    row.zone_a_tokens = static_cast<std::int64_t>(zones.zone_a_tokens) + static_cast<std::int64_t>(zones.preferences_tokens);
    // Preference tokens have no column of their own: they are part of zone A, so adding up the
    // four zones counts them once.
    row.zone_b_tokens = zones.zone_b_tokens;
    row.zone_c_tokens = zones.zone_c_tokens;
    row.zone_d_tokens = zones.zone_d_tokens;
    row.messages_total = cost.messages_total;
    row.routed_tier = cost.routed_tier;
    row.routing_reason = cost.routing_reason;
    row.user_model_override = cost.user_model_override;
    return row;
}

Result<void> insert_cost_log_row(Database& database, const CostLogRow& row)
{
    // The lock is held until the function returns. `statement` is declared later and so is
    // destroyed first, while the connection is still locked.
    auto connection = database.lock();
    // A new column needs the same position in the column list, the placeholders and bind_all
    // below. created_at is not listed, although the cost summary filters on it, so its value is
    // left to the table.
    auto statement = OSTREL_TRY(connection->prepare(
        "INSERT INTO request_cost_log (document_id, provider, model, input_tokens, output_tokens, cached_tokens, "
        "estimated_cost_usd, compression_ratio, cache_hit_ratio, zone_a_tokens, zone_b_tokens, zone_c_tokens, "
        "zone_d_tokens, messages_total, routed_tier, routing_reason, user_model_override) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)"));
    // The float ratio is widened to double for binding, and the flag is stored as 1 or 0.
    OSTREL_TRY_VOID(statement.bind_all(row.document_id, row.provider, row.model, row.input_tokens, row.output_tokens,
                                       row.cached_tokens, row.estimated_cost_usd,
                                       static_cast<double>(row.compression_ratio), row.cache_hit_ratio,
                                       row.zone_a_tokens, row.zone_b_tokens, row.zone_c_tokens, row.zone_d_tokens,
                                       row.messages_total, row.routed_tier, row.routing_reason,
                                       static_cast<std::int64_t>(row.user_model_override ? 1 : 0)));
    OSTREL_TRY(statement.execute());
    return ok();
}

void log_request_cost(Database* database, const RequestCost& cost)
{
    if (!database)
        return;
    auto row = cost_log_row(cost, load_price_table());
    if (!row) {
        logger()->debug("[CostLog] No usage data in response, skipping cost log");
        return;
    }
    if (auto inserted = insert_cost_log_row(*database, *row); !inserted) {
        logger()->warn("[CostLog] Failed to insert cost log: {}", inserted.error().message());
        return;
    }
    // The "-" for a missing tier appears only in this line; the row keeps the empty optional. Six
    // decimals keep small amounts visible: 0.000042 would read as 0.00 with two.
    logger()->info("[CostLog] provider={} model={} in={}tok out={}tok cached={}tok cost=${:.6f} compression={:.1f}x "
                   "cache_hit={:.0f}% tier={} reason='{}'",
                   row->provider, row->model, row->input_tokens, row->output_tokens, row->cached_tokens,
                   row->estimated_cost_usd, row->compression_ratio, row->cache_hit_ratio * 100.0,
                   row->routed_tier.value_or("-"), row->routing_reason);
}

} // namespace ostrel::costs
