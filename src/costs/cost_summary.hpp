#pragma once

// The readers of the cost log: the totals of the last N days with their split by model and by
// routed tier, and the totals of one document. The summary reads the period's rows in one
// statement (one hold of the database lock), so its totals and lists always agree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

class Database;

namespace costs {

inline constexpr std::uint32_t kDefaultCostSummaryDays = 30;

struct ModelCost {
    std::string model;
    std::uint64_t queries = 0;
    double total_cost_usd = 0;
    double avg_cost_usd = 0;
};

struct TierCost {
    std::string tier; // "unrouted" for rows without a tier
    std::uint64_t queries = 0;
    double total_cost_usd = 0;
};

struct CostSummary {
    double total_cost_usd = 0;
    std::uint64_t total_queries = 0;
    double avg_cost_per_query = 0;
    double avg_cache_hit_ratio = 0;
    double avg_compression_ratio = 0;
    std::vector<ModelCost> by_model; // highest total cost first
    std::vector<TierCost> by_tier;   // highest total cost first
    std::uint32_t period_days = kDefaultCostSummaryDays;
};

struct DocumentCost {
    double total_cost_usd = 0;
    std::uint64_t total_queries = 0;
    std::string most_used_model;              // "" without rows
    std::optional<std::string> last_query_at; // the latest `created_at`; none without rows
};

// The rows created in the last `days` days (none: 30). Fails with SQLite's text at the first
// statement that fails.
Result<CostSummary> get_cost_summary(Database& database, std::optional<std::uint32_t> days);

// The rows of one document. Fails with SQLite's text.
Result<DocumentCost> get_document_cost(Database& database, std::string_view document_id);

// The page's records, keys in this order.
nlohmann::ordered_json to_json(const CostSummary& summary);
nlohmann::ordered_json to_json(const DocumentCost& cost);

} // namespace costs
} // namespace ostrel
