/*
 * Lets the page list, read, override, reset and reload prompts through the prompt registry. The
 * handlers hold no state of their own: the registry owns the prompts and their overrides, and a
 * handler reads its arguments, calls the registry and shapes the answer as JSON. Commands that
 * change an override answer null or the number of prompts, so the page has to ask again to see the
 * new texts. prompt_details is the one place where the effective prompt is compared with the
 * built-in one.
 */
#include "commands/prompts.hpp"

#include "prompts/prompt_registry.hpp"
#include "util/text.hpp"

namespace ostrel {

namespace {

using prompts::PromptRegistry;

// A missing text becomes null while an empty one stays an empty string, so the page can tell the
// two apart.
nlohmann::ordered_json text_or_null(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// Starting from array() makes an empty list come out as [] and not as null, which a default JSON
// value would be.
nlohmann::ordered_json names(std::span<const std::string_view> list)
{
    auto array = nlohmann::ordered_json::array();
    for (auto name : list)
        array.push_back(name);
    return array;
}

Result<nlohmann::ordered_json> prompt_details(const PromptRegistry& registry, const std::string& id)
{
    // The built-in prompt is the base of the comparison below, so an id for which this lookup
    // fails gets no details at all.
    auto builtin = OSTREL_TRY(PromptRegistry::get_builtin_prompt(id));
    // This is the registry's own answer and does not depend on the comparisons below, so it can be
    // true while both override fields are null.
    bool customized = registry.is_prompt_customized(id);
    std::optional<std::string> override_system;
    std::optional<std::string> override_user;
    // If the effective prompt cannot be had, the error is dropped and the details still go out,
    // with both overrides null.
    if (auto effective = registry.get_prompt_by_name(id)) {
        if (effective->system != builtin.system)
            override_system = effective->system;
        // An effective user text of "Hi" is reported when the built-in prompt has none or a
        // different one, and left null when the built-in text is also "Hi". An effective prompt
        // without a user text leaves the field null too.
        if (effective->user && (!builtin.user || *effective->user != *builtin.user))
            override_user = effective->user;
    }
    // A name without a prompt id is no error: both placeholder lists are then empty arrays.
    auto prompt_id = prompts::prompt_id_from_name(id);
    nlohmann::ordered_json details;
    details["id"] = id;
    details["description"] = builtin.description;
    details["default_system"] = builtin.system;
    details["override_system"] = text_or_null(override_system);
    details["default_user"] = text_or_null(builtin.user);
    details["override_user"] = text_or_null(override_user);
    details["is_customized"] = customized;
    details["required_placeholders"] = prompt_id ? names(prompts::required_system_placeholders(*prompt_id)) : nlohmann::ordered_json::array();
    details["required_user_placeholders"] = prompt_id ? names(prompts::required_user_placeholders(*prompt_id)) : nlohmann::ordered_json::array();
    details["name"] = builtin.name;
    return details;
}

} // namespace

// Synchronous: each takes the registry, calls one or two of its operations (a small file read or
// written and a reload at most) and shapes the answer.
void bind_prompts_commands(CommandHandlers& handlers)
{
    handlers.bind("list_prompts", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // Other command files ask for a different registry under this same name, so it is the type
        // that selects the service.
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        auto list = nlohmann::ordered_json::array();
        for (const auto& id : registry->list_prompt_ids()) {
            auto prompt = registry->get_prompt_by_name(id);
            // A prompt that cannot be read is left out, so one bad entry does not fail the whole
            // list.
            if (!prompt)
                continue;
            nlohmann::ordered_json summary;
            summary["id"] = id;
            summary["description"] = prompt->description;
            summary["language"] = prompt->language;
            summary["is_customized"] = registry->is_prompt_customized(id);
            summary["name"] = prompt->name;
            list.push_back(std::move(summary));
        }
        return list;
    });

    handlers.bind("get_prompt", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        return OSTREL_TRY(registry->get_prompt_by_name(id)).system;
    });

    handlers.bind("get_prompt_details", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        return prompt_details(*registry, id);
    });

    handlers.bind("set_prompt_override", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto system = OSTREL_TRY(call.arg<std::string>("system"));
        // A missing user text reaches the registry as an empty optional, distinct from an empty
        // string.
        auto user = OSTREL_TRY(call.optional_arg<std::string>("user"));
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        OSTREL_TRY_VOID(registry->save_prompt_override(id, system, user));
        return nullptr;
    });

    handlers.bind("reset_prompt_override", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        OSTREL_TRY_VOID(registry->remove_prompt_override(id));
        return nullptr;
    });

    handlers.bind("restore_default_prompts", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        OSTREL_TRY_VOID(registry->clear_prompt_overrides());
        // Counted after the overrides are cleared; if clearing fails, the page gets the error and
        // no count.
        return registry->prompt_count();
    });

    handlers.bind("reload_prompts", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        OSTREL_TRY_VOID(registry->reload());
        return registry->prompt_count();
    });

    handlers.bind("get_prompts_overlay_state", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        return prompts::overlay_state_name(registry->overlay_state());
    });

    handlers.bind("get_prompts_config_path", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<PromptRegistry>("registry"));
        return display_path(registry->overlay_path());
    });
}

} // namespace ostrel
