#include "commands/legal.hpp"

#include <vector>

#include "database/database.hpp"
#include "legal/legal_document_content.hpp"
#include "legal/record_acceptances.hpp"
#include "legal/required_acceptances.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

// The three commands are asynchronous and do their few short statements on the worker thread that
// runs them, under the database lock, without a hop to the blocking pool.
void bind_legal_commands(CommandHandlers& handlers)
{
    handlers.bind("legal_get_document_content", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        return legal::to_json(OSTREL_TRY(legal::legal_document_content(id)));
    });

    handlers.bind("legal_get_required_acceptances", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        return legal::to_json(OSTREL_TRY(legal::list_required_acceptances(*db)));
    });

    handlers.bind("legal_record_acceptances", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto documents = OSTREL_TRY(call.arg<std::vector<legal::AcceptanceInput>>("documents"));
        OSTREL_TRY_VOID(legal::record_acceptances(*db, documents, config->app_data_dir()));
        return nullptr;
    });
}

} // namespace ostrel
