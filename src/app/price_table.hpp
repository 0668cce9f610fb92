#pragma once

// List prices of the hosted models, from the built-in llm-prices.json, for estimating what a cloud
// request costs. Estimates for display, not invoices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

struct LongContextPrice {
    std::uint64_t above_prompt_tokens = 0;
    double input = 0;  // dollars per million input tokens above the limit
    double output = 0; // dollars per million output tokens above the limit
};

struct PriceRow {
    std::string match; // a model id containing this text takes the row ("" matches every id)
    double input = 0;  // dollars per million input tokens
    double output = 0; // dollars per million output tokens
    double cache_read = 0; // share of the input price a cache-read token costs
    std::optional<LongContextPrice> long_context;
};

struct PriceTable {
    std::vector<PriceRow> models; // tried in order
    PriceRow fallback;
    double cache_write_multiplier = 0;
};

struct TokenUsage {
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t cache_read_tokens = 0;
    std::uint64_t cache_write_tokens = 0;
};

// Parses a price file: every field required, unknown keys skipped, a key given twice refused.
Result<PriceTable> parse_price_table(std::string_view json_text);

// The built-in table, parsed at its first use and kept; none when the built-in text does not parse
// (logged once: "[models] llm-prices.json does not parse: ...").
const std::optional<PriceTable>& load_price_table();

// The first row whose `match` the model id contains (case-sensitive), else the fallback.
const PriceRow& price_row_for(const PriceTable& table, std::string_view model_id);

// Dollars for one request of `model_id` with `usage`.
double request_cost(const PriceTable& table, std::string_view model_id, const TokenUsage& usage);

} // namespace ostrel
