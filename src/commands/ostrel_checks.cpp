/*
 * Checks recipes for the editor without storing them. The two validations answer with the problems
 * they find as an ordinary result, so a faulty recipe is not a failed command; resolving a chain,
 * in contrast, fails the command when the chain cannot be resolved.
 */
#include "commands/ostrel_checks.hpp"

#include "ostrels/chain/chain_resolution.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/recipe_validation.hpp"

namespace ostrel {

void bind_ostrel_check_commands(CommandHandlers& handlers)
{
    handlers.bind("validate_ostrel_yaml", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto content = OSTREL_TRY(call.arg<std::string>("content"));
        return validation_problems_to_json(validate_ostrel_yaml_text(*registry, content));
    });

    handlers.bind("validate_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        // Decoded into a recipe first, so a value that does not decode fails here and never
        // appears among the problems.
        auto recipe = OSTREL_TRY(call.arg<Ostrel>("ost"));
        return validation_problems_to_json(validate_ostrel_record(*registry, recipe));
    });

    handlers.bind("resolve_ostrel_chain", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        // Checked by hand and not with OSTREL_TRY, because the chain's error has to be turned into
        // text by chain_error_message.
        auto resolved = resolve_chain(*registry->recipes(), id);
        if (!resolved)
            return fail(chain_error_message(resolved.error()));
        return resolved_chain_to_json(*resolved);
    });
}

} // namespace ostrel
