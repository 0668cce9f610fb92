/*
 * Reads the bundled price list and turns token counts into dollars. Field tables drive the
 * parsing: the price table reads its rows, and a row its optional long-context prices.
 * request_cost then picks a row by model id and prices the four token counts with it.
 */
#include "app/price_table.hpp"

#include "bundled/prices.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;


// All three are required once a row has "longContext", so a limit cannot come without its prices.
constexpr Field<LongContextPrice, Json> kLongContextFields[] = {
    read_only_member<Json, &LongContextPrice::above_prompt_tokens>("abovePromptTokens", Presence::Required),
    read_only_member<Json, &LongContextPrice::input>("input", Presence::Required),
    read_only_member<Json, &LongContextPrice::output>("output", Presence::Required),
};

Result<LongContextPrice> read_long_context(const Json& value)
{
    return json::read_record(value, "struct LongContextPrice", kLongContextFields);
}

Result<std::optional<LongContextPrice>> read_optional_long_context(const Json& value)
{
    return json::read_optional(&value, read_long_context);
}

// A row without `match` matches every model.
constexpr Field<PriceRow, Json> kRowFields[] = {
    read_only_member<Json, &PriceRow::match>("match"),
    read_only_member<Json, &PriceRow::input>("input", Presence::Required),
    read_only_member<Json, &PriceRow::output>("output", Presence::Required),
    read_only_member<Json, &PriceRow::cache_read>("cacheRead", Presence::Required),
    read_by<Json, &PriceRow::long_context, read_optional_long_context>("longContext"),
};

Result<PriceRow> read_row(const Json& value) { return json::read_record(value, "struct PriceRow", kRowFields); }

// Keeps the file's order, on which price_row_for depends, and stops at the first bad row. An empty
// array is accepted; every model then takes the fallback.
Result<std::vector<PriceRow>> read_rows(const Json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, "a sequence"));
    std::vector<PriceRow> rows;
    for (const auto& row : value)
        rows.push_back(OSTREL_TRY(read_row(row)));
    return rows;
}

constexpr Field<PriceTable, Json> kTableFields[] = {
    read_by<Json, &PriceTable::models, read_rows>("models", Presence::Required),
    read_by<Json, &PriceTable::fallback, read_row>("fallback", Presence::Required),
    read_only_member<Json, &PriceTable::cache_write_multiplier>("cacheWriteMultiplier", Presence::Required),
};

} // namespace

Result<PriceTable> parse_price_table(std::string_view json_text)
{
    auto document = OSTREL_TRY(json::parse_strict_ordered(json_text));
    return json::read_record(document, "struct PriceTable", kTableFields);
}

const std::optional<PriceTable>& load_price_table()
{
    // A failed parse is kept too: later calls get the same empty optional without another try.
    static const std::optional<PriceTable> table = []() -> std::optional<PriceTable> {
        auto parsed = parse_price_table(bundled::llm_prices_json());
        if (!parsed) {
            log::get("ostrel_lib::models")->error("[models] llm-prices.json does not parse: {}", parsed.error().message());
            return std::nullopt;
        }
        return std::move(*parsed);
    }();
    return table;
}

const PriceRow& price_row_for(const PriceTable& table, std::string_view model_id)
{
    // With rows "alpha" and then "alpha-mini", the id "alpha-mini-2" takes "alpha", so the
    // narrower text must stand first. The result refers into `table`, which must outlive it.
    for (const auto& row : table.models)
        if (model_id.find(row.match) != std::string_view::npos)
            return row;
    return table.fallback;
}

double request_cost(const PriceTable& table, std::string_view model_id, const TokenUsage& usage)
{
    const PriceRow& row = price_row_for(table, model_id);
    std::uint64_t prompt_tokens = usage.input_tokens + usage.cache_read_tokens + usage.cache_write_tokens;
    double input_price = row.input;
    double output_price = row.output;
    // Exactly at the limit the normal prices hold. One token above, the whole request takes the
    // higher ones, cached tokens included, not just the excess.
    if (row.long_context && prompt_tokens > row.long_context->above_prompt_tokens) {
        input_price = row.long_context->input;
        output_price = row.long_context->output;
    }
    // With prices 3 and 15, cache_read 0.1 and multiplier 1.25, a usage of 1000 input, 500 output,
    // 2000 cache-read and 400 cache-write tokens gives 3000 + 7500 + 600 + 1500 = 12600, which is
    // 0.0126 dollars.
    double dollars = static_cast<double>(usage.input_tokens) * input_price +
                     static_cast<double>(usage.output_tokens) * output_price +
                     static_cast<double>(usage.cache_read_tokens) * input_price * row.cache_read +
                     static_cast<double>(usage.cache_write_tokens) * input_price * table.cache_write_multiplier;
    return dollars / 1'000'000.0;
}

} // namespace ostrel
