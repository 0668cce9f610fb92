/*
 * Decodes the page's template arguments and runs the operations of the template library. The first
 * half turns JSON into TemplateKind, TemplateOutput and TemplateUpdate; the second half binds the
 * commands that take such arguments. A library command works out the templates folder from the
 * config, moves the work to the blocking pool and answers in JSON. Arguments are decoded before
 * the pool is entered, so input that cannot be decoded starts no task.
 */
#include "commands/doc_templates.hpp"

#include <array>
#include <string_view>

#include "app/json_decode.hpp"
#include "doc_templates/builtin.hpp"
#include "doc_templates/library.hpp"
#include "doc_templates/lifecycle.hpp"
#include "runtime/blocking_join.hpp"
#include "settings/ostrel_config.hpp"
#include "util/decode_messages.hpp"

namespace ostrel::doc_templates {

namespace {

using Json = nlohmann::ordered_json;

// Bound to the names declared for the enum, so the error message follows them. The comparisons in
// kind_named do not use this list and have to be changed separately.
constexpr const auto& kKindNames = EnumNames<TemplateKind>::names;
// Serves only the error text. The decoder compares the accepted names one by one, so a new output
// format needs a change in both places.
constexpr std::array<std::string_view, 3> kOutputNames = {"md", "pdf", "html"};

// The match is exact and case-sensitive: "playbook" gives Playbook, while "Playbook" gives the
// unknown-variant error.
Result<TemplateKind> kind_named(std::string_view name)
{
    if (name == "document")
        return TemplateKind::Document;
    if (name == "playbook")
        return TemplateKind::Playbook;
    return fail(decode::unknown_variant(name, kKindNames));
}

} // namespace

// "document" or "playbook", or an object with one of them as its only key and null as its value.
Result<TemplateKind> decode_json(const Json& value, std::type_identity<TemplateKind>)
{
    if (value.is_string())
        return kind_named(value.get<std::string>());
    // The size is tested before begin() is read, since an empty object has no first member.
    // {"document": null} gives Document; {"document": 1} or an object with two keys falls through
    // to the type error, and {"memo": null} fails as an unknown variant.
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null())
        return kind_named(value.begin().key());
    return fail(invalid_json_type(value, "enum TemplateKind"));
}

// The std::type_identity argument carries no data; it selects the overload, because functions
// cannot differ by return type alone. Only a string is accepted here, so {"pdf": null} is a type
// error, unlike the object form of TemplateKind.
Result<TemplateOutput> decode_json(const Json& value, std::type_identity<TemplateOutput>)
{
    if (!value.is_string())
        return fail(invalid_json_type(value, "enum TemplateOutput"));
    const std::string name = value.get<std::string>();
    if (name == "md")
        return TemplateOutput::Md;
    if (name == "pdf")
        return TemplateOutput::Pdf;
    if (name == "html")
        return TemplateOutput::Html;
    return fail(decode::unknown_variant(name, kOutputNames));
}

// Other keys are ignored.
Result<TemplateUpdate> decode_json(const Json& value, std::type_identity<TemplateUpdate>)
{
    if (!value.is_object())
        return fail(invalid_json_type(value, "struct TemplateUpdate"));
    // Gives null only for an absent key; a key whose value is JSON null still yields a pointer.
    // The pointer leads into the given value and is valid only as long as that is.
    auto member = [&value](std::string_view key) -> const Json* {
        auto found = value.find(std::string(key));
        return found == value.end() ? nullptr : &*found;
    };
    TemplateUpdate update;
    // The required fields, checked in this order: {} reports name as missing, and {"name": "x"}
    // reports body.
    for (auto [key, target] : {std::pair{"name", &update.name}, std::pair{"body", &update.body}}) {
        const Json* found = member(key);
        if (!found)
            return fail(decode::missing_field(key));
        *target = OSTREL_TRY(decode_value<std::string>(*found));
    }
    // An absent optional key leaves its field as TemplateUpdate sets it. A present one that cannot
    // be decoded fails the whole update, not just the field.
    if (const Json* found = member("description"))
        update.description = OSTREL_TRY(decode_value<std::optional<std::string>>(*found));
    if (const Json* found = member("output"))
        update.output = OSTREL_TRY(decode_value<std::optional<TemplateOutput>>(*found));
    return update;
}

} // namespace ostrel::doc_templates

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

// The library's work on the blocking pool; a task that does not complete is reported as the
// library being unavailable, the one sentence the page shows for it.
template <class F>
auto on_blocking_pool(CommandCall& call, F work) -> decltype(work())
{
    // The reason is ignored, so the page reads the same sentence whatever kept the task from
    // completing.
    return run_blocking_or(call.app().runtime(), std::move(work),
                           [](std::string_view) { return fail(doc_templates::kLibraryUnavailableMessage); });
}

} // namespace

void bind_doc_templates_commands(CommandHandlers& handlers)
{
    using namespace doc_templates;

    // Needs neither the config nor the pool, so it does not depend on the templates folder.
    handlers.bind("doc_templates_blank_playbook", [](CommandCall&) -> Result<Json> {
        return Json(std::string(blank_playbook_text()));
    });

    handlers.bind("doc_templates_list", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        // The folder is worked out here and copied into the task, which then does not touch the
        // config from another thread. The other library commands do the same.
        const auto folder = templates_folder(*config);
        const auto summaries = OSTREL_TRY(on_blocking_pool(call, [folder] { return list_templates(folder); }));
        // An explicit array, so a library without templates answers [] and not null.
        Json answer = Json::array();
        for (const auto& summary : summaries)
            answer.push_back(to_json(summary));
        return answer;
    });

    handlers.bind("doc_templates_get", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        const auto folder = templates_folder(*config);
        return to_json(OSTREL_TRY(on_blocking_pool(call, [folder, id] { return get_template(folder, id); })));
    });

    handlers.bind("doc_templates_save", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        // Uses the TemplateUpdate decoder above, so name and body must both be sent even when only
        // one of them changes.
        auto update = OSTREL_TRY(call.arg<TemplateUpdate>("update"));
        // May be left out; save_template then gets an empty optional in place of a time.
        auto expected = OSTREL_TRY(call.optional_arg<std::uint64_t>("expectedModifiedMs"));
        const auto folder = templates_folder(*config);
        return to_json(OSTREL_TRY(on_blocking_pool(
            call, [folder, id, update, expected] { return save_template(folder, id, update, expected); })));
    });

    handlers.bind("doc_templates_create", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        // An unknown kind ends the command here, before anything is created.
        auto kind = OSTREL_TRY(call.arg<TemplateKind>("kind"));
        auto name = OSTREL_TRY(call.arg<std::string>("name"));
        // Optional, and passed on empty when absent, so create_template settles what a template
        // without a given body holds.
        auto body = OSTREL_TRY(call.optional_arg<std::string>("body"));
        const auto folder = templates_folder(*config);
        return to_json(OSTREL_TRY(
            on_blocking_pool(call, [folder, kind, name, body] { return create_template(folder, kind, name, body); })));
    });

    handlers.bind("doc_templates_duplicate", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        const auto folder = templates_folder(*config);
        return to_json(OSTREL_TRY(on_blocking_pool(call, [folder, id] { return duplicate_template(folder, id); })));
    });

    handlers.bind("doc_templates_instantiate", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        const auto folder = templates_folder(*config);
        return to_json(OSTREL_TRY(on_blocking_pool(call, [folder, id] { return instantiate_template(folder, id); })));
    });

    handlers.bind("doc_templates_delete", [](CommandCall& call) -> Result<Json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto id = OSTREL_TRY(call.arg<std::string>("id"));
        const auto folder = templates_folder(*config);
        // Only success or failure counts here: an error is returned to the page, and success
        // answers null.
        OSTREL_TRY_VOID(on_blocking_pool(call, [folder, id] { return delete_template(folder, id); }));
        return Json();
    });
}

} // namespace ostrel
