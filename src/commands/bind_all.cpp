#include "app/bind_commands.hpp"
#include "commands/app_core.hpp"
#include "commands/settings.hpp"
#include "commands/legal.hpp"
#include "commands/secrets.hpp"
#include "commands/kv_settings.hpp"
#include "commands/fonts_changelog.hpp"
#include "commands/file_first.hpp"
#include "commands/file_moves.hpp"

namespace ostrel {

CommandHandlers bind_all_commands()
{
    CommandHandlers handlers;
    bind_app_core_commands(handlers);
    bind_settings_commands(handlers);
    bind_legal_commands(handlers);
    bind_secrets_commands(handlers);
    bind_kv_settings_commands(handlers);
    bind_fonts_changelog_commands(handlers);
    bind_file_first_commands(handlers);
    bind_file_moves_commands(handlers);
    return handlers;
}

} // namespace ostrel
