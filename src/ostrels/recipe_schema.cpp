#include "ostrels/recipe_schema.hpp"

#include <charconv>

#include "bundled/recipe_schema.hpp"
#include "ostrels/ostrel_read.hpp"
#include "util/json/json_parse.hpp"
#include "util/yaml/yaml_file.hpp"

namespace ostrel {

namespace {

// The line of the first " at line L column C" of a YAML reader's message: the place of the
// fault itself, as later marks name the construct it stood in.
std::optional<std::size_t> reported_line(std::string_view message)
{
    constexpr std::string_view kAtLine = " at line ";
    auto pos = message.find(kAtLine);
    if (pos == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = message.substr(pos + kAtLine.size());
    std::size_t line = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
    if (error != std::errc() || line == 0 || std::string_view(end, rest.data() + rest.size()).rfind(" column ", 0) != 0)
        return std::nullopt;
    return line;
}

} // namespace

nlohmann::ordered_json validation_problem_to_json(const ValidationProblem& problem)
{
    nlohmann::ordered_json out = {{"path", problem.path}, {"message", problem.message}};
    if (problem.line)
        out["line"] = *problem.line;
    return out;
}

nlohmann::ordered_json validation_problems_to_json(const std::vector<ValidationProblem>& problems)
{
    auto out = nlohmann::ordered_json::array();
    for (const ValidationProblem& problem : problems)
        out.push_back(validation_problem_to_json(problem));
    return out;
}

Result<json_schema::SchemaValidator> compile_recipe_schema_text(std::string_view text)
{
    auto document = json::parse_strict(text);
    if (!document)
        return fail("Bundled ostrel.schema.json is not valid JSON: ", document.error().message());
    auto validator = json_schema::SchemaValidator::compile(*document);
    if (!validator)
        return fail("Failed to compile schema: ", validator.error().message());
    return std::move(*validator);
}

Result<json_schema::SchemaValidator> compile_builtin_schema()
{
    return compile_recipe_schema_text(bundled::ostrel_schema_json());
}

std::vector<ValidationProblem> validate_against_schema(const json_schema::SchemaValidator& validator,
                                                       const nlohmann::json& recipe)
{
    std::vector<ValidationProblem> problems;
    for (auto& finding : validator.validate(recipe))
        problems.push_back(ValidationProblem{.path = std::move(finding.instance_location),
                                             .message = std::move(finding.message),
                                             .line = std::nullopt});
    return problems;
}

std::vector<ValidationProblem> check_ostrel_yaml(const json_schema::SchemaValidator& validator, std::string_view text)
{
    // A text that could not be saved as a recipe file is not parsed either.
    if (text.size() > yaml::kRecipeFile.limit)
        return {ValidationProblem{.path = "", .message = yaml::too_large_text("The recipe text", yaml::kRecipeFile), .line = std::nullopt}};
    auto value = parse_yaml_value(text);
    if (!value) {
        const std::string& message = value.error().message();
        return {ValidationProblem{.path = "", .message = "Invalid YAML: " + message, .line = reported_line(message)}};
    }
    return validate_against_schema(validator, *value);
}

} // namespace ostrel
