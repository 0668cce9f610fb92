#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// execute_ostrel_sql: a recipe of engine `sql` run read-only against the main database.
void bind_ostrel_sql_commands(CommandHandlers& handlers);

} // namespace ostrel
