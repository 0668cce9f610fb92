/*
 * Runs a SQL recipe from its lookup to the JSON answer. execute_ostrel_sql_command finds the
 * recipe, renders its template to a query, runs that, and hands the rows to one of the three
 * shaping functions by output type. The shaping functions look cells up by column name and keep
 * the order of the rows.
 */
#include "sql_engine/sql_recipe_run.hpp"

#include "util/str_cat.hpp"

namespace ostrel {

namespace {

// A cell's text: a string as it stands, anything else as its compact JSON.
std::string cell_text(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

} // namespace

std::string sql_text_content(const SqlQueryResult& result)
{
    std::string content;
    for (std::size_t row_idx = 0; row_idx < result.rows.size(); ++row_idx) {
        const SqlRow& row = result.rows[row_idx];
        if (row_idx > 0)
            content += '\n';
        content += str_cat(row_idx + 1, ". ");
        for (std::size_t column_idx = 0; column_idx < result.columns.size(); ++column_idx) {
            if (column_idx > 0)
                content += " | ";
            // A row without this column leaves an empty place between the separators, so the later
            // cells keep their positions in the line.
            if (auto cell = row.find(result.columns[column_idx]); cell != row.end())
                content += cell_text(*cell);
        }
    }
    return content;
}

std::vector<std::string> sql_list_items(const SqlQueryResult& result)
{
    std::vector<std::string> items;
    if (result.columns.empty())
        return items;
    const std::string& first_column = result.columns.front();
    for (const SqlRow& row : result.rows) {
        auto cell = row.find(first_column);
        // A row without the column adds no item, so the list can be shorter than the rows.
        if (cell == row.end())
            continue;
        if (cell->is_string()) {
            items.push_back(cell->get<std::string>());
            continue;
        }
        std::string text = cell->dump();
        std::size_t start = text.find_first_not_of('"');
        std::size_t end = text.find_last_not_of('"');
        // `start` is npos when the text is empty or holds nothing but quotes; that gives an empty
        // item and keeps npos out of substr, which would throw.
        items.push_back(start == std::string::npos ? std::string() : text.substr(start, end - start + 1));
    }
    return items;
}

nlohmann::ordered_json rows_to_json_values(std::vector<SqlRow> rows)
{
    auto values = nlohmann::ordered_json::array();
    // The reference reaches the array's own storage, so a single reservation serves all the rows.
    auto& elements = values.get_ref<nlohmann::ordered_json::array_t&>();
    elements.reserve(rows.size());
    for (SqlRow& row : rows)
        elements.push_back(std::move(row));
    return values;
}

Result<nlohmann::ordered_json> execute_ostrel_sql_command(std::string_view id, const ExecutionContext& context,
                                                          const Database& database, const OstrelRegistry& registry,
                                                          const SqlRunLimits& limits)
{
    Ostrel recipe = OSTREL_TRY(registry.find_ostrel(id));
    // Tested before rendering, so the template of a recipe for another engine is never run as SQL.
    if (recipe.engine != EngineType::Sql)
        return fail("Ostrel '", id, "' is not SQL engine type");
    std::string query = OSTREL_TRY(registry.preview_ostrel_template(recipe.template_text, context));
    SqlQueryResult result = OSTREL_TRY(run_readonly_sql(database, query, context, limits));

    auto shaped = nlohmann::ordered_json::object();
    switch (recipe.output.type) {
    case OutputType::Text:
        // ordered_json keeps the order of insertion, so each branch must set its data key before
        // "type" to have the keys ascending.
        shaped["content"] = sql_text_content(result);
        shaped["type"] = "text";
        break;
    case OutputType::List:
        shaped["items"] = sql_list_items(result);
        shaped["type"] = "list";
        break;
    case OutputType::Json:
    case OutputType::TrafficLight:
    case OutputType::Annotations:
    case OutputType::PlaybookVerdicts:
        // This empties `result.rows`, so nothing after this point may read them.
        shaped["data"] = rows_to_json_values(std::move(result.rows));
        shaped["type"] = "json";
        break;
    }
    return shaped;
}

} // namespace ostrel
