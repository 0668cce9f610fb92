#include "engine/chat_engine_settings.hpp"

#include <charconv>

#include "database/setting_value.hpp"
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
    if (setting(database, "local_context_window_mode") != "manual")
        return "auto";
    return setting(database, "local_context_window_value").value_or("auto");
}

std::optional<std::string> read_local_chat_model(Database& database)
{
    auto value = setting(database, "local_chat_model");
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

std::optional<std::chrono::minutes> idle_limit_from_setting(const std::optional<std::string>& text)
{
    if (!text)
        return kDefaultIdleLimit;
    auto digits = trim_white_space(*text);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    std::uint64_t minutes = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), minutes);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return kDefaultIdleLimit;
    if (minutes == 0)
        return std::nullopt;
    if (minutes > kMaxIdleMinutes)
        return kDefaultIdleLimit;
    return std::chrono::minutes(minutes);
}

std::optional<std::chrono::minutes> read_idle_unload_setting(Database& database)
{
    return idle_limit_from_setting(setting(database, "local_idle_unload_minutes"));
}

} // namespace ostrel::engine
