/*
 * Reads the cost log back as two reports, the spending of a recent period and that of one
 * document, and turns both into JSON. get_cost_summary streams the rows into running sums while it
 * holds the database lock, then sorts the groups and fills the summary after releasing it.
 * get_document_cost leaves the adding up to SQL, in two statements. A database error ends either
 * one with that error instead of a partial report.
 */
#include "costs/cost_summary.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "database/database.hpp"

namespace ostrel::costs {

namespace {

// A negative value is raised to 0 first, because the cast alone would turn -1 into
// 18446744073709551615.
std::uint64_t count_of(std::int64_t stored)
{
    return static_cast<std::uint64_t>(std::max<std::int64_t>(stored, 0));
}

double average(double total, std::uint64_t count)
{
    return count > 0 ? total / static_cast<double>(count) : 0.0;
}

// A sum of the non-NULL values of a column, compensated as SQLite's SUM is (Kahan-Babuska-
// Neumaier), so the totals match what the statements would give.
class ColumnSum {
public:
    // A NULL is neither added nor counted: 2, NULL and 4 give a total of 6 and a mean of 3, not 2.
    void add(std::optional<double> value)
    {
        if (!value)
            return;
        const double next = m_sum + *value;
        // Recovers the digits lost by rounding, subtracting from the larger operand first. Adding
        // 1 to 1e16 leaves m_sum at 1e16 and puts 1 into the compensation; adding -1e16 then gives
        // a total of 1, where a plain sum gives 0. Compiler options that reorder floating-point
        // arithmetic would cancel the term.
        m_compensation += std::abs(m_sum) >= std::abs(*value) ? (m_sum - next) + *value : (*value - next) + m_sum;
        m_sum = next;
        ++m_count;
    }
    // The compensation is added only when the total is read. Folding it into m_sum earlier would
    // round it away again.
    double total() const { return m_sum + m_compensation; }
    double mean() const { return m_count > 0 ? total() / static_cast<double>(m_count) : 0.0; }

private:
    double m_sum = 0;
    double m_compensation = 0;
    std::uint64_t m_count = 0;
};

// `rows` counts every row of the period, while each ColumnSum counts its own non-NULL values, so
// the divisors of the averages can differ.
struct PeriodTotals {
    std::uint64_t rows = 0;
    ColumnSum cost;
    ColumnSum cache_hit;
    ColumnSum compression;
};

struct Group {
    std::uint64_t rows = 0;
    ColumnSum cost;

    // The row is counted even when its cost is NULL, as COUNT(*) would do.
    void add(std::optional<double> value)
    {
        ++rows;
        cost.add(value);
    }
};

// Finds or creates the group of a key. Nodes of a std::map do not move on insertion, so the
// reference stays valid while other groups are added.
Group& group_of(std::map<std::string, Group, std::less<>>& groups, const std::string& key)
{
    auto found = groups.find(key);
    return found != groups.end() ? found->second : groups.emplace(key, Group{}).first->second;
}

// The groups, highest total cost first; equal costs keep the name order of the map.
std::vector<std::pair<std::string, Group>> by_costliest(const std::map<std::string, Group, std::less<>>& groups)
{
    std::vector<std::pair<std::string, Group>> ordered(groups.begin(), groups.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second.cost.total() > b.second.cost.total(); });
    return ordered;
}

} // namespace

Result<CostSummary> get_cost_summary(Database& database, std::optional<std::uint32_t> days)
{
    CostSummary summary;
    summary.period_days = days.value_or(kDefaultCostSummaryDays);
    // Builds a modifier for SQLite's datetime: 7 days become "-7 days". It is bound as a
    // parameter, so the statement text is the same for every period.
    const std::string since = "-" + std::to_string(summary.period_days) + " days";

    // One pass over the period's rows instead of three grouped statements: the command runs on
    // the window's thread, and each statement would look up every row of the period again and
    // sort it into a temporary tree. The sums follow SQLite's SUM and AVG (NULLs left out,
    // compensated summation); groups of equal cost come in name order.
    PeriodTotals totals;
    std::map<std::string, Group, std::less<>> by_model;
    std::map<std::string, Group, std::less<>> by_tier;
    {
        // The block limits the lock to the reading. `statement` is destroyed before `connection`,
        // and sorting and building the lists run without the lock.
        auto connection = database.lock();
        // created_at is compared with the text that datetime() returns, so stored values need that
        // same form for the order to hold. The comparison is strict: a row exactly at the limit is
        // left out.
        auto statement = OSTREL_TRY(connection->prepare(
            "SELECT model, routed_tier, estimated_cost_usd, cache_hit_ratio, compression_ratio "
            "FROM request_cost_log WHERE created_at > datetime('now', ?1)"));
        OSTREL_TRY_VOID(statement.bind(1, since));
        while (OSTREL_TRY(statement.step())) {
            const auto model = OSTREL_TRY(statement.get<std::string>(0));
            const auto tier = OSTREL_TRY(statement.get<std::optional<std::string>>(1));
            // The three numbers are read as optionals because a NULL has to reach ColumnSum as a
            // missing value; read as 0 it would lower the means.
            const auto cost = OSTREL_TRY(statement.get<std::optional<double>>(2));
            const auto cache_hit = OSTREL_TRY(statement.get<std::optional<double>>(3));
            const auto compression = OSTREL_TRY(statement.get<std::optional<double>>(4));
            totals.rows += 1;
            totals.cost.add(cost);
            totals.cache_hit.add(cache_hit);
            totals.compression.add(compression);
            group_of(by_model, model).add(cost);
            // Rows without a tier are collected under "unrouted". A stored tier with that same
            // text would fall into the same group.
            group_of(by_tier, tier ? *tier : std::string("unrouted")).add(cost);
        }
    }

    summary.total_cost_usd = totals.cost.total();
    summary.total_queries = totals.rows;
    summary.avg_cache_hit_ratio = totals.cache_hit.mean();
    summary.avg_compression_ratio = totals.compression.mean();
    // Divides by all rows, unlike the two means above: costs of 2, NULL and 4 give 6 / 3 = 2. An
    // empty period gives 0.
    summary.avg_cost_per_query = average(summary.total_cost_usd, summary.total_queries);
    for (const auto& [model, group] : by_costliest(by_model))
        summary.by_model.push_back({model, group.rows, group.cost.total(), average(group.cost.total(), group.rows)});
    for (const auto& [tier, group] : by_costliest(by_tier))
        summary.by_tier.push_back({tier, group.rows, group.cost.total()});
    return summary;
}

Result<DocumentCost> get_document_cost(Database& database, std::string_view document_id)
{
    DocumentCost cost;
    {
        auto connection = database.lock();
        auto statement = OSTREL_TRY(connection->prepare(
            "SELECT COALESCE(SUM(estimated_cost_usd), 0.0), COUNT(*), MAX(created_at) FROM request_cost_log "
            "WHERE document_id = ?1"));
        OSTREL_TRY_VOID(statement.bind(1, document_id));
        // An aggregate without GROUP BY gives one row even when no row matches. For an unknown
        // document COALESCE turns the NULL sum into 0.0, the count is 0 and the latest time stays
        // empty.
        if (OSTREL_TRY(statement.step())) {
            cost.total_cost_usd = OSTREL_TRY(statement.get<double>(0));
            cost.total_queries = count_of(OSTREL_TRY(statement.get<std::int64_t>(1)));
            cost.last_query_at = OSTREL_TRY(statement.get<std::optional<std::string>>(2));
        }
    }
    // Without queries there is no model to look for, so the second statement is skipped and
    // most_used_model keeps its default.
    if (cost.total_queries == 0)
        return cost;
    // The block above has released its lock before this one is taken. Rows logged between the two
    // statements can influence the model but not the totals already read.
    auto connection = database.lock();
    // "Most used" goes by the number of queries, not by tokens or cost. Between models with equal
    // counts the statement sets no order, so either may be returned.
    auto statement = OSTREL_TRY(connection->prepare(
        "SELECT model FROM request_cost_log WHERE document_id = ?1 GROUP BY model ORDER BY COUNT(*) DESC LIMIT 1"));
    OSTREL_TRY_VOID(statement.bind(1, document_id));
    if (OSTREL_TRY(statement.step()))
        cost.most_used_model = OSTREL_TRY(statement.get<std::string>(0));
    return cost;
}

nlohmann::ordered_json to_json(const CostSummary& summary)
{
    // Starting from array() keeps an empty list as [] in the output; a default-constructed value
    // would be null. ordered_json writes the keys in the order given here.
    nlohmann::ordered_json by_model = nlohmann::ordered_json::array();
    for (const auto& model : summary.by_model)
        by_model.push_back({{"model", model.model},
                            {"queries", model.queries},
                            {"total_cost_usd", model.total_cost_usd},
                            {"avg_cost_usd", model.avg_cost_usd}});
    nlohmann::ordered_json by_tier = nlohmann::ordered_json::array();
    for (const auto& tier : summary.by_tier)
        by_tier.push_back({{"tier", tier.tier}, {"queries", tier.queries}, {"total_cost_usd", tier.total_cost_usd}});
    return {{"total_cost_usd", summary.total_cost_usd},
            {"total_queries", summary.total_queries},
            {"avg_cost_per_query", summary.avg_cost_per_query},
            {"avg_cache_hit_ratio", summary.avg_cache_hit_ratio},
            {"avg_compression_ratio", summary.avg_compression_ratio},
            {"by_model", std::move(by_model)},
            {"by_tier", std::move(by_tier)},
            {"period_days", summary.period_days}};
}

// The key last_query_at is present even without a query, then with the value null. The explicit
// ordered_json in one branch gives the conditional a type that nullptr can convert to.
nlohmann::ordered_json to_json(const DocumentCost& cost)
{
    return {{"total_cost_usd", cost.total_cost_usd},
            {"total_queries", cost.total_queries},
            {"most_used_model", cost.most_used_model},
            {"last_query_at", cost.last_query_at ? nlohmann::ordered_json(*cost.last_query_at) : nullptr}};
}

} // namespace ostrel::costs
