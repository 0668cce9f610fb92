#pragma once

// The static check of a recipe's SQL query, the first of the four guards that keep such a query
// to reading three tables (the others: bound parameters, a read-only connection, the
// authorizer). It looks at the text only, lower-cased with the full Unicode mapping, string
// literals and comments included, so it refuses some harmless queries ("where title = 'drop'")
// rather than let a clever one through; whatever it misses, the authorizer still refuses.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sql_engine/sql_engine_error.hpp"

namespace ostrel {

// The only tables of the main database a recipe query may read.
inline constexpr std::array<std::string_view, 3> ALLOWED_SQL_TABLES = {"tags", "chunks", "document_index"};

// What the check learnt of a query that passed: the names its `with` clauses define, lower-cased
// as the check compares them. They are no tables, and the authorizer admits them as such.
struct CheckedStatement {
    std::vector<std::string> common_table_names;
};

// Passes when the query begins with "select" or "with" (after white space), holds none of the
// write keywords, does not name sqlite_master or sqlite_schema, and every table named after
// `from` or `join` (and in a `from` comma list) is one of ALLOWED_SQL_TABLES or a common table
// expression of the query. The first failing step decides: NotSelect, ForbiddenKeyword (the
// word), TableNotAllowed (the name), or DatabaseError when the text could not be searched.
SqlResult<CheckedStatement> check_sql_statement(std::string_view sql);

} // namespace ostrel
