#include "sql_engine/sql_authorizer.hpp"

#include <array>
#include <string_view>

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

} // namespace

int authorize_sql_action(int action, const char* first, const char* second, DeniedTableSlot& slot)
{
    switch (action) {
    case SQLITE_READ: {
        std::string_view table = first != nullptr ? first : "";
        for (std::string_view allowed : ALLOWED_SQL_TABLES)
            if (equals_ignoring_ascii_case(table, allowed))
                return SQLITE_OK;
        if (!slot.table)
            slot.table = std::string(table);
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

int sql_authorizer_callback(void* slot, int action, const char* first, const char* second, const char*, const char*)
{
    return authorize_sql_action(action, first, second, *static_cast<DeniedTableSlot*>(slot));
}

} // namespace ostrel
