#include "commands/ostrel_sql.hpp"

#include "database/database.hpp"
#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "sql_engine/sql_recipe_run.hpp"

namespace ostrel {

void bind_ostrel_sql_commands(CommandHandlers& handlers)
{
    // The query may run for up to its time limit, so it runs on the blocking pool, never on the
    // window's thread. A registered SqlRunLimits (tests lower them) replaces the default limits.
    handlers.bind("execute_ostrel_sql", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto database = OSTREL_TRY(call.require<Database>("db"));
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto context = OSTREL_TRY(call.arg<ExecutionContext>("context"));
        auto limits = call.app().services().try_get<SqlRunLimits>();
        return call.app().runtime().run_blocking([&] {
            return execute_ostrel_sql_command(id, context, *database, *registry, limits ? *limits : SqlRunLimits{});
        });
    });
}

} // namespace ostrel
