#include "sql_engine/sql_authorizer.hpp"

#include <array>
#include <string_view>
#include <vector>

#include "sql_engine/sql_statement_check.hpp"
#include "sqlite3.h"

namespace ostrel {

namespace {

bool equals_ignoring_ascii_case(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(left[i]) != lower(right[i]))
            return false;
    }
    return true;
}

// Functions that reach outside the query: loading a shared library, and registering a tokenizer
// by its raw pointer.
constexpr std::array<std::string_view, 2> k_denied_functions = {"load_extension", "fts3_tokenizer"};

bool is_listed(std::string_view name, const std::vector<std::string>& names)
{
    for (const std::string& listed : names)
        if (equals_ignoring_ascii_case(name, listed))
            return true;
    return false;
}

// A name of the `from` clause from which no column is taken, without a schema, that is one of
// the query's common table expressions and no table or view of the database: it stands for the
// expression (whose own reads were asked about), so no table is read.
bool is_own_name_without_columns(std::string_view table, const char* column, const char* database,
                                 const QueryAuthorization& authorization)
{
    if (column == nullptr || *column != '\0' || database != nullptr)
        return false;
    return is_listed(table, authorization.common_table_names) && !is_listed(table, authorization.schema_tables);
}

} // namespace

int authorize_sql_action(int action, const char* first, const char* second, const char* database,
                         QueryAuthorization& authorization)
{
    switch (action) {
    case SQLITE_READ: {
        std::string_view table = first != nullptr ? first : "";
        for (std::string_view allowed : ALLOWED_SQL_TABLES)
            if (equals_ignoring_ascii_case(table, allowed))
                return SQLITE_OK;
        if (is_own_name_without_columns(table, second, database, authorization))
            return SQLITE_OK;
        if (!authorization.denied_table)
            authorization.denied_table = std::string(table);
        return SQLITE_DENY;
    }
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION: {
        std::string_view function = second != nullptr ? second : "";
        for (std::string_view denied : k_denied_functions)
            if (equals_ignoring_ascii_case(function, denied))
                return SQLITE_DENY;
        return SQLITE_OK;
    }
    default:
        // Pragmas, transactions, attach and detach, every write and schema change, and any code
        // a later SQLite adds.
        return SQLITE_DENY;
    }
}

int sql_authorizer_callback(void* authorization, int action, const char* first, const char* second,
                            const char* database, const char*)
{
    return authorize_sql_action(action, first, second, database, *static_cast<QueryAuthorization*>(authorization));
}

} // namespace ostrel
