/*
 * Answers the page's cost queries by reading the database and returning the result as JSON.
 */
#include "commands/costs.hpp"

#include <cstdint>
#include <string>

#include "costs/cost_summary.hpp"
#include "database/database.hpp"

namespace ostrel {

void bind_cost_commands(CommandHandlers& handlers)
{
    handlers.bind("get_cost_summary", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // When absent, an empty optional goes on to get_cost_summary; no period is chosen here.
        auto days = OSTREL_TRY(call.optional_arg<std::uint32_t>("days"));
        return costs::to_json(OSTREL_TRY(costs::get_cost_summary(*db, days)));
    });

    handlers.bind("get_document_cost", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        // Required, unlike days above, so a call without it fails before the costs are read.
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        return costs::to_json(OSTREL_TRY(costs::get_document_cost(*db, document_id)));
    });
}

} // namespace ostrel
