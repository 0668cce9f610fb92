#pragma once

// Rendering a recipe's two templates with a run context, and the syntax check that guards every
// recipe the user creates or edits.
//
// Errors carry the outer text: "Failed to serialize execution context", "Failed to render
// ostrel: <id>", "Failed to render system prompt for: <id>", "Template validation failed"; with
// RenderErrors::WithCauses the underlying error follows, after ": ". A failed render gives back
// nothing of what it wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel.hpp"
#include "ostrels/template_helpers.hpp"
#include "util/result.hpp"

namespace ostrel {

struct RenderedOstrel {
    std::string prompt;
    // Absent when the recipe has no system text; an empty one stays present.
    std::optional<std::string> system;
    OutputType output_type = OutputType::Text;
    LLMParams params;

    bool operator==(const RenderedOstrel&) const = default;
};

// {"prompt", "system" (null when absent), "output_type", "params"}.
nlohmann::ordered_json to_json(const RenderedOstrel& rendered);

// One problem that the recipe validation finds.
struct ValidationIssue {
    // A JSON-pointer path into the recipe: "/template", "/system", a schema location, or "".
    std::string path;
    std::string message;
    // The line of the recipe's YAML text, where the YAML reader reported one.
    std::optional<std::uint64_t> line;

    bool operator==(const ValidationIssue&) const = default;
};

// {"path", "message", "line" (only when present)}.
nlohmann::ordered_json to_json(const ValidationIssue& issue);

// How much a failed render tells: the outer sentence alone (what most commands show), or that
// sentence followed by the engine's or the writer's own error (the single-run render).
enum class RenderErrors : std::uint8_t { Message, WithCauses };

// The recipe's template and system text rendered against build_template_data(context).
Result<RenderedOstrel> render_template_and_system(const RecipeTemplateEngine& engine, const Ostrel& recipe,
                                                  const ExecutionContext& context,
                                                  RenderErrors errors = RenderErrors::Message);

// Renders `text` against an empty object: it must compile, name only known helpers and render
// without an error although every value is missing (a comparison with such a null passes).
Result<void> validate_template_syntax(const RecipeTemplateEngine& engine, std::string_view text);

} // namespace ostrel
