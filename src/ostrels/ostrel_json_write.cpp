// The two JSON forms of a recipe: the page's and the schema check's.

#include <charconv>
#include <cmath>

#include "ostrels/ostrel_write.hpp"
#include "util/decode_messages.hpp"

namespace ostrel {

namespace {

// A 32-bit 0.7 widens to about 0.69999998807907. ShortestText gives the double 0.7 instead, so the
// page sees the digits a user would type, while Widened keeps the stored value exactly.
enum class FloatForm : std::uint8_t {
    ShortestText, // the double whose shortest text is the 32-bit value's (the page)
    Widened       // the 32-bit value widened exactly (the schema check)
};

// JSON has no text for infinity or NaN, so such a value becomes null here rather than at the time
// of dumping.
template <class Json>
Json number(double value)
{
    if (!std::isfinite(value))
        return Json(nullptr);
    return Json(value);
}

template <class Json>
Json temperature_value(float value, FloatForm form)
{
    if (!std::isfinite(value))
        return Json(nullptr);
    if (form == FloatForm::Widened)
        return Json(static_cast<double>(value));
    // Going through text is what changes the value: 0.7f becomes "0.7", and reading that as a
    // double gives 0.7. A plain cast would carry the 32-bit rounding error along.
    const std::string shortest = decode::format_shortest(value);
    double parsed = 0.0;
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), parsed);
    return Json(parsed);
}

template <class Json>
Json text_list(const std::vector<std::string>& texts)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const std::string& item : texts)
        list.push_back(item);
    return list;
}

// An unset text leaves its key out instead of writing null; a text that is set but empty is still
// written as "".
template <class Json>
void add_text(Json& object, const char* key, const std::optional<std::string>& value)
{
    if (value)
        object[key] = *value;
}

template <class Json>
Json output_value(const OutputConfig& output)
{
    Json object = Json::object();
    object["type"] = output_type_name(output.type);
    if (output.schema)
        object["schema"] = Json(*output.schema);
    // Written only when true, so a missing key stands for false.
    if (output.missing_clauses)
        object["missing_clauses"] = true;
    return object;
}

template <class Json>
Json batch_value(const BatchConfig& batch)
{
    // A batch that is set but has no shared_context comes out as {}, which keeps it distinct from
    // a recipe without a batch.
    Json object = Json::object();
    if (batch.shared_context)
        object["shared_context"] = kSharedContextNames[static_cast<std::size_t>(*batch.shared_context)];
    return object;
}

template <class Json>
Json variable_value(const VariableDef& def)
{
    Json object = Json::object();
    // The index of the variant's alternative picks the type word, so kVariableKindNames must list
    // its words in the order of the alternatives.
    object["type"] = kVariableKindNames[def.kind.index()];
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, VariableDef::Text>) {
                add_text(object, "default", kind.default_value);
                add_text(object, "placeholder", kind.placeholder);
            } else if constexpr (std::is_same_v<Kind, VariableDef::Select>) {
                object["options"] = text_list<Json>(kind.options);
                add_text(object, "default", kind.default_value);
            } else if constexpr (std::is_same_v<Kind, VariableDef::Slider>) {
                object["min"] = number<Json>(kind.min);
                object["max"] = number<Json>(kind.max);
                object["step"] = number<Json>(kind.step);
                // An unset slider default has no key; a default that is set but not finite is
                // written as null.
                if (kind.default_value)
                    object["default"] = number<Json>(*kind.default_value);
            } else {
                // Every alternative not named above lands here, and its default is always written.
                // A kind added to the variant needs a branch of its own if its default is optional
                // or it has more fields.
                object["default"] = kind.default_value;
            }
            // Shared by all kinds, so each alternative must have both members.
            add_text(object, "label", kind.label);
            add_text(object, "description", kind.description);
        },
        def.kind);
    return object;
}

template <class Json>
Json params_value(const LLMParams& params, FloatForm form)
{
    Json object = Json::object();
    if (params.temperature)
        object["temperature"] = temperature_value<Json>(*params.temperature, form);
    if (params.max_tokens)
        object["max_tokens"] = *params.max_tokens;
    // Always written, unlike the three optional members around it. The enumerator's value is the
    // index into the names, so the two lists must keep one order.
    object["mode"] = kExecutionModeNames[static_cast<std::size_t>(params.mode)];
    add_text(object, "model", params.model);
    return object;
}

template <class Json>
Json meta_value(const OstrelMeta& meta)
{
    Json object = Json::object();
    object["builtin"] = meta.builtin;
    object["author"] = meta.author;
    object["version"] = meta.version;
    object["tags"] = text_list<Json>(meta.tags);
    object["created"] = format_rfc3339(meta.created, UtcSuffix::Z);
    object["updated"] = format_rfc3339(meta.updated, UtcSuffix::Z);
    return object;
}

// For ordered_json the order of these statements is the order of the keys in the page's text;
// nlohmann::json sorts its keys whatever the order here. Move a statement only together with the
// member it writes.
template <class Json>
Json recipe_value(const Ostrel& recipe, FloatForm form)
{
    Json object = Json::object();
    object["id"] = recipe.id;
    object["name"] = recipe.name;
    object["description"] = recipe.description;
    object["output"] = output_value<Json>(recipe.output);
    if (recipe.batch)
        object["batch"] = batch_value<Json>(*recipe.batch);
    Json variables = Json::object();
    for (const auto& [name, def] : recipe.variables)
        variables[name] = variable_value<Json>(def);
    // Present even without variables, as {}; the same holds for `ui` below when neither of its
    // texts is set.
    object["variables"] = std::move(variables);
    object["params"] = params_value<Json>(recipe.params, form);
    object["engine"] = kEngineTypeNames[static_cast<std::size_t>(recipe.engine)];
    object["template"] = recipe.template_text;
    add_text(object, "system", recipe.system);
    object["meta"] = meta_value<Json>(recipe.meta);
    Json ui = Json::object();
    add_text(ui, "icon", recipe.ui.icon);
    add_text(ui, "category", recipe.ui.category);
    object["ui"] = std::move(ui);
    // `source_path` is left out on purpose of both forms, while the reasons appear only when the
    // record carries some.
    if (recipe.broken_reasons)
        object["broken_reasons"] = text_list<Json>(*recipe.broken_reasons);
    return object;
}

} // namespace

nlohmann::ordered_json ostrel_to_json(const Ostrel& recipe)
{
    return recipe_value<nlohmann::ordered_json>(recipe, FloatForm::ShortestText);
}

std::string ostrel_to_json_text(const Ostrel& recipe)
{
    // Texts read from files and from the page are valid UTF-8; a record built otherwise gets
    // U+FFFD for bad bytes rather than an exception.
    return ostrel_to_json(recipe).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json llm_params_to_json(const LLMParams& params)
{
    return params_value<nlohmann::ordered_json>(params, FloatForm::ShortestText);
}

nlohmann::ordered_json variable_def_to_json(const VariableDef& def)
{
    return variable_value<nlohmann::ordered_json>(def);
}

// Uses the same builder as the page's form, so a member added there reaches the schema check too
// and the schema has to allow for it.
nlohmann::json ostrel_to_validation_json(const Ostrel& recipe)
{
    return recipe_value<nlohmann::json>(recipe, FloatForm::Widened);
}

} // namespace ostrel
