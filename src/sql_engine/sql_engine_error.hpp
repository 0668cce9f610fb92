#pragma once

// The failures of a recipe's SQL query, each with the sentence the page shows. Seven kinds:
//   NotSelect          "Only SELECT queries are allowed"
//   ForbiddenKeyword   "Forbidden SQL keyword: <keyword as found, lower case>"
//   TableNotAllowed    "Access to table '<name>' is not allowed"
//   MissingParameter   "Missing required parameter: <name or explanation>"
//   UnknownParameter   "Unknown parameter: <name>"
//   ParameterErrors    "Parameter errors: [\"<text>\", \"<text>\"]" (one text per failed occurrence)
//   DatabaseError      "Database error: <SQLite's message, or the reason a limit stopped the query>"

#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace ostrel {

enum class SqlEngineErrorKind {
    NotSelect,
    ForbiddenKeyword,
    TableNotAllowed,
    MissingParameter,
    UnknownParameter,
    ParameterErrors,
    DatabaseError,
};

struct SqlEngineError {
    SqlEngineErrorKind kind = SqlEngineErrorKind::DatabaseError;
    // The keyword, table name, parameter text or database message; empty for NotSelect.
    std::string detail;
    // ParameterErrors only: the texts of the failed occurrences, in the order of the query text.
    std::vector<std::string> parameter_errors;

    static SqlEngineError not_select() { return {SqlEngineErrorKind::NotSelect, {}, {}}; }
    static SqlEngineError forbidden_keyword(std::string keyword) { return {SqlEngineErrorKind::ForbiddenKeyword, std::move(keyword), {}}; }
    static SqlEngineError table_not_allowed(std::string table) { return {SqlEngineErrorKind::TableNotAllowed, std::move(table), {}}; }
    static SqlEngineError missing_parameter(std::string text) { return {SqlEngineErrorKind::MissingParameter, std::move(text), {}}; }
    static SqlEngineError unknown_parameter(std::string name) { return {SqlEngineErrorKind::UnknownParameter, std::move(name), {}}; }
    static SqlEngineError parameter_errors_of(std::vector<std::string> texts) { return {SqlEngineErrorKind::ParameterErrors, {}, std::move(texts)}; }
    static SqlEngineError database_error(std::string message) { return {SqlEngineErrorKind::DatabaseError, std::move(message), {}}; }

    // The sentence of the table above.
    std::string message() const;

    bool operator==(const SqlEngineError&) const = default;
};

template <class T>
using SqlResult = tl::expected<T, SqlEngineError>;

// `text` in double quotes, with double quotes, backslashes and control characters written as
// backslash escapes (\" \\ \n \r \t \0, any other as \u{hex}).
std::string quoted_for_message(std::string_view text);

} // namespace ostrel
