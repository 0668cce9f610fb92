#include "app/price_table.hpp"

#include "bundled/prices.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kLongContextFields[] = {"abovePromptTokens", "input", "output"};
constexpr std::string_view kRowFields[] = {"match", "input", "output", "cacheRead", "longContext"};
constexpr std::string_view kTableFields[] = {"models", "fallback", "cacheWriteMultiplier"};

Result<LongContextPrice> read_long_context(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct LongContextPrice", kLongContextFields));
    LongContextPrice price;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: price.above_prompt_tokens = OSTREL_TRY(json::read_u64(member->value)); break;
        case 1: price.input = OSTREL_TRY(json::read_f64(member->value)); break;
        case 2: price.output = OSTREL_TRY(json::read_f64(member->value)); break;
        }
    }
    for (std::size_t field = 0; field < 3; ++field)
        OSTREL_TRY_VOID(object.require(field));
    return price;
}

Result<PriceRow> read_row(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct PriceRow", kRowFields));
    PriceRow row;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: row.match = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: row.input = OSTREL_TRY(json::read_f64(member->value)); break;
        case 2: row.output = OSTREL_TRY(json::read_f64(member->value)); break;
        case 3: row.cache_read = OSTREL_TRY(json::read_f64(member->value)); break;
        case 4: row.long_context = OSTREL_TRY(json::read_optional(&member->value, read_long_context)); break;
        }
    }
    for (std::size_t field : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
        OSTREL_TRY_VOID(object.require(field));
    return row;
}

} // namespace

Result<PriceTable> parse_price_table(std::string_view json_text)
{
    auto document = OSTREL_TRY(json::parse_strict_ordered(json_text));
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(document, "struct PriceTable", kTableFields));
    PriceTable table;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0:
            if (!member->value.is_array())
                return fail(json::mismatch(member->value, "a sequence"));
            for (const auto& row : member->value)
                table.models.push_back(OSTREL_TRY(read_row(row)));
            break;
        case 1: table.fallback = OSTREL_TRY(read_row(member->value)); break;
        case 2: table.cache_write_multiplier = OSTREL_TRY(json::read_f64(member->value)); break;
        }
    }
    for (std::size_t field = 0; field < 3; ++field)
        OSTREL_TRY_VOID(object.require(field));
    return table;
}

const std::optional<PriceTable>& load_price_table()
{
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
    if (row.long_context && prompt_tokens > row.long_context->above_prompt_tokens) {
        input_price = row.long_context->input;
        output_price = row.long_context->output;
    }
    double dollars = static_cast<double>(usage.input_tokens) * input_price +
                     static_cast<double>(usage.output_tokens) * output_price +
                     static_cast<double>(usage.cache_read_tokens) * input_price * row.cache_read +
                     static_cast<double>(usage.cache_write_tokens) * input_price * table.cache_write_multiplier;
    return dollars / 1'000'000.0;
}

} // namespace ostrel
