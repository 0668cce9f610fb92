/*
 * Lets the page list, read, create, change, copy and delete recipes, with the registry as the
 * state these commands share. Commands that answer with a recipe send the one the registry
 * returned and not the one the caller sent, so the page sees what the registry holds. Only an
 * update reaches further: when the id has changed, it starts the rename follow-up in the settings
 * and the log.
 */
#include "commands/ostrels.hpp"

#include "commands/ostrel_rename.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/ostrel_write.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

namespace {

// Keeps the order of the list. The array is created explicitly because a default JSON value is
// null, and an empty list has to answer [].
nlohmann::ordered_json recipes_to_json(const std::vector<Ostrel>& recipes)
{
    auto out = nlohmann::ordered_json::array();
    for (const Ostrel& recipe : recipes)
        out.push_back(ostrel_to_json(recipe));
    return out;
}

} // namespace

// All eight are synchronous: each is one registry operation on the event-loop thread.
void bind_ostrel_commands(CommandHandlers& handlers)
{
    handlers.bind("reload_ostrels", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        OSTREL_TRY_VOID(registry->load_all_ostrels());
        // Answers with the number of recipes after the reload. It is taken inside read(), so no
        // reference to the map leaves the callback.
        return OSTREL_TRY(registry->recipes()->read([](const RecipeMap::Map& map) { return map.size(); }));
    });

    handlers.bind("get_output_types", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        auto names = nlohmann::ordered_json::array();
        // The names come from a constant, so this command needs no registry and works even when
        // none is registered.
        for (std::string_view name : kOutputTypeNames)
            names.push_back(name);
        return names;
    });

    handlers.bind("get_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        return ostrel_to_json(OSTREL_TRY(registry->find_ostrel(id)));
    });

    handlers.bind("list_ostrels", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        return recipes_to_json(OSTREL_TRY(registry->list_registry_ostrels()));
    });

    handlers.bind("create_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto recipe = OSTREL_TRY(call.arg<Ostrel>("ost"));
        return ostrel_to_json(OSTREL_TRY(registry->add_ostrel(std::move(recipe))));
    });

    handlers.bind("update_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        // Fetched before the replacement although only a rename needs it: a lookup that failed
        // afterwards would report an error for a recipe that had already been stored.
        auto config = OSTREL_TRY(call.require<OstrelConfig>("config"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto recipe = OSTREL_TRY(call.arg<Ostrel>("ost"));
        auto stored = OSTREL_TRY(registry->replace_ostrel(id, std::move(recipe)));
        // Compares with the id the registry returned, since `recipe` has been moved from. If the
        // update of `a` comes back as `b`, the follow-up runs for a -> b. It has to come after the
        // replacement, because it lists the registry's recipes anew to find chains to the old id.
        if (stored.id != id)
            follow_up_recipe_rename(*registry, *config, id, stored.id);
        return ostrel_to_json(stored);
    });

    handlers.bind("duplicate_ostrel", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        // The caller names only the source; it learns the id of the copy from this answer.
        return ostrel_to_json(OSTREL_TRY(registry->duplicate_ostrel_file(id)));
    });

    handlers.bind("delete_ostrel_cmd", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        OSTREL_TRY_VOID(registry->remove_ostrel(id));
        return nullptr;
    });
}

} // namespace ostrel
