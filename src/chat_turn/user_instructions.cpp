/*
 * Narrows one stored setting to usable text, with the same empty result for everything unusable,
 * so a caller cannot tell a failed read from an unset one except by the log.
 */
#include "chat_turn/user_instructions.hpp"

#include "database/setting_value.hpp"
#include "database/stored_settings.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_turn {

std::optional<std::string> read_user_instructions(Database* database)
{
    if (!database)
        return std::nullopt;
    auto value = get_setting_value(*database, stored_setting("user_instructions").key);
    if (!value) {
        log::get("ostrel_lib::services::chat")
            ->warn("[Chat] Failed to read user instructions setting: {}", value.error().message());
        return std::nullopt;
    }
    if (!*value)
        return std::nullopt;
    const std::string_view trimmed = trim_white_space(**value);
    if (trimmed.empty())
        return std::nullopt;
    // The view points into value, which ends with this function, so the text is copied out.
    return std::string(trimmed);
}

} // namespace ostrel::chat_turn
