/*
 * Turns a recipe and an execution context into finished prompt and system texts, and gives results
 * and validation issues their JSON shape. The context becomes template data once; the engine then
 * renders the template and, when present, the system text from that same data, and the first
 * failure ends the run. Nothing is kept between calls: engine, recipe and context are only read.
 */
#include "ostrels/ostrel_render.hpp"

#include "ostrels/ostrel_write.hpp"

namespace ostrel {

nlohmann::ordered_json to_json(const RenderedOstrel& rendered)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["prompt"] = rendered.prompt;
    // Both branches are wrapped because ?: needs one common type; without a system text the key
    // stays, as null.
    out["system"] = rendered.system ? nlohmann::ordered_json(*rendered.system) : nlohmann::ordered_json(nullptr);
    out["output_type"] = output_type_name(rendered.output_type);
    out["params"] = llm_params_to_json(rendered.params);
    return out;
}

nlohmann::ordered_json to_json(const ValidationIssue& issue)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = issue.path;
    out["message"] = issue.message;
    if (issue.line)
        out["line"] = *issue.line;
    return out;
}

Result<RenderedOstrel> render_template_and_system(const RecipeTemplateEngine& engine, const Ostrel& recipe,
                                                  const ExecutionContext& context, RenderErrors errors)
{
    auto failure = [errors](std::string message, const Error& cause) {
        // For recipe "r1" and cause "bad tag", WithCauses gives "Failed to render ostrel: r1: bad
        // tag"; Message stops after "r1".
        if (errors == RenderErrors::WithCauses)
            message += ": " + cause.message();
        return Unexpected(Error(std::move(message)));
    };
    auto data = build_template_data(context);
    if (!data)
        return failure("Failed to serialize execution context", data.error());
    RenderedOstrel rendered;
    auto prompt = engine.render(recipe.template_text, *data);
    if (!prompt)
        return failure("Failed to render ostrel: " + recipe.id, prompt.error());
    rendered.prompt = std::move(*prompt);
    if (recipe.system) {
        auto system = engine.render(*recipe.system, *data);
        if (!system)
            return failure("Failed to render system prompt for: " + recipe.id, system.error());
        rendered.system = std::move(*system);
    }
    rendered.output_type = recipe.output.type;
    rendered.params = recipe.params;
    return rendered;
}

Result<void> validate_template_syntax(const RecipeTemplateEngine& engine, std::string_view text)
{
    // Only success counts: the rendered text and the engine's own error are both dropped.
    if (!engine.render_for_check(text, nlohmann::ordered_json::object()))
        return fail("Template validation failed");
    return ok();
}

} // namespace ostrel
