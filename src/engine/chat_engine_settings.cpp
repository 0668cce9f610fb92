/*
 * Turns rows of the settings table into values the chat engine can use, and writes back the chosen
 * chat model. The readers share one lookup that hides database errors, so they cannot tell a
 * failed read from a missing row; the writer does report errors.
 */
#include "engine/chat_engine_settings.hpp"

#include <charconv>

#include "database/database.hpp"
#include "database/setting_value.hpp"
#include "database/stored_settings.hpp"
#include "util/white_space.hpp"

namespace ostrel::engine {

namespace {

// A read error counts as a missing row.
std::optional<std::string> setting(Database& database, std::string_view key)
{
    auto value = get_setting_value(database, key);
    return value ? *value : std::nullopt;
}

} // namespace

ContextWindowSetting read_context_window_setting(Database& database)
{
    constexpr const StoredSetting& mode = stored_setting("local_context_window_mode");
    // A missing mode row is an empty optional, which differs from the manual choice and so also
    // gives "auto".
    if (setting(database, mode.key) != mode.choice("manual"))
        return "auto";
    return setting(database, stored_setting("local_context_window_value").key).value_or("auto");
}

std::optional<std::string> read_local_chat_model(Database& database)
{
    auto value = setting(database, stored_setting("local_chat_model").key);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

Result<void> save_local_chat_model(Database& database, std::string_view model_id)
{
    // The connection stays locked until the function returns, covering prepare, bind and execute.
    auto connection = database.lock();
    auto statement = OSTREL_TRY(
        connection->prepare("INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, datetime('now'))\n"
                            "ON CONFLICT(key) DO UPDATE SET value = ?2, updated_at = datetime('now')"));
    OSTREL_TRY_VOID(statement.bind_all(stored_setting("local_chat_model").key, model_id));
    OSTREL_TRY(statement.execute());
    return ok();
}

std::optional<std::chrono::minutes> idle_limit_from_setting(const std::optional<std::string>& text)
{
    if (!text)
        return kDefaultIdleLimit;
    auto digits = trim_white_space(*text);
    // `from_chars` accepts no plus sign, so one is removed: " +45 " gives 45, while "++5" and "-5"
    // fail to parse.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    std::uint64_t minutes = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), minutes);
    // The end check refuses trailing text such as "12x"; a number too large for 64 bits arrives as
    // an error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return kDefaultIdleLimit;
    // Zero is a valid choice and differs from unreadable text: "0" gives none, "10081" the
    // default.
    if (minutes == 0)
        return std::nullopt;
    if (minutes > kMaxIdleMinutes)
        return kDefaultIdleLimit;
    return std::chrono::minutes(minutes);
}

std::optional<std::chrono::minutes> read_idle_unload_setting(Database& database)
{
    return idle_limit_from_setting(setting(database, stored_setting("local_idle_unload_minutes").key));
}

} // namespace ostrel::engine
