#include "app/bind_commands.hpp"
#include "commands/app_core.hpp"

namespace ostrel {

CommandHandlers bind_all_commands()
{
    CommandHandlers handlers;
    bind_app_core_commands(handlers);
    return handlers;
}

} // namespace ostrel
