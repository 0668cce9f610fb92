/*
 * Reads one row of `settings` with the key as a bound parameter, copying the text out while the
 * lock is held; a value not stored as text is an error.
 */
#include "database/setting_value.hpp"

#include "database/database.hpp"

namespace ostrel {

Result<std::optional<std::string>> get_setting_value(Database& database, std::string_view key)
{
    auto connection = database.lock();
    auto statement = OSTREL_TRY(connection->prepare("SELECT value FROM settings WHERE key = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, key));
    if (!OSTREL_TRY(statement.step()))
        return std::optional<std::string>();
    return std::optional<std::string>(OSTREL_TRY(statement.get<std::string>(0)));
}

} // namespace ostrel
