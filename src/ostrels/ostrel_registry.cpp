#include "ostrels/ostrel_registry.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "filesystem/file_read.hpp"
#include "util/os_error.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_parse.hpp"

namespace ostrel {

namespace {

constexpr std::string_view k_recipe_extension = ".yaml";

Result<OstrelRecipe> read_recipe_file(const std::filesystem::path& file)
{
    auto text = OSTREL_TRY(read_file_bytes(file));
    if (!utf8::is_valid(text))
        return fail("stream did not contain valid UTF-8");
    auto tree = OSTREL_TRY(yaml::parse(text));
    auto value = OSTREL_TRY(yaml::to_json(tree));
    if (!value.is_object())
        return fail("a recipe file must hold a mapping");
    auto id = value.find("id");
    if (id == value.end() || !id->is_string())
        return fail("missing field `id`");
    auto name = value.find("name");
    if (name == value.end() || !name->is_string())
        return fail("missing field `name`");
    auto stem = path_text(file.stem());
    if (id->get<std::string>() != stem)
        return fail("the id `", id->get<std::string>(), "` does not match the file name ", path_text(file.filename()));
    return OstrelRecipe{id->get<std::string>(), name->get<std::string>(), file};
}

} // namespace

std::vector<OstrelRecipe> OstrelRegistry::recipes() const
{
    std::shared_lock lock(m_mutex);
    return m_recipes;
}

std::vector<OstrelLoadProblem> OstrelRegistry::problems() const
{
    std::shared_lock lock(m_mutex);
    return m_problems;
}

void OstrelRegistry::replace(std::vector<OstrelRecipe> recipes, std::vector<OstrelLoadProblem> problems)
{
    std::unique_lock lock(m_mutex);
    m_recipes = std::move(recipes);
    m_problems = std::move(problems);
}

void OstrelRegistry::set_language_directive(std::string directive)
{
    std::unique_lock lock(m_mutex);
    m_language_directive = std::move(directive);
}

std::string OstrelRegistry::language_directive() const
{
    std::shared_lock lock(m_mutex);
    return m_language_directive;
}

Result<void> load_all_ostrels(OstrelRegistry& registry)
{
    std::error_code error;
    std::filesystem::create_directories(registry.folder(), error);
    if (error)
        return fail(os_error(error));

    std::vector<std::filesystem::path> files;
    std::filesystem::directory_iterator entries(registry.folder(), error);
    if (error)
        return fail(os_error(error));
    for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        const auto& entry = *entries;
        auto name = path_text(entry.path().filename());
        if (name.starts_with(".") || !name.ends_with(k_recipe_extension) || name.size() == k_recipe_extension.size())
            continue;
        std::error_code kind_error;
        if (entry.is_regular_file(kind_error))
            files.push_back(entry.path());
    }
    if (error)
        return fail(os_error(error));

    std::vector<OstrelRecipe> recipes;
    std::vector<OstrelLoadProblem> problems;
    for (const auto& file : files) {
        if (auto recipe = read_recipe_file(file))
            recipes.push_back(std::move(*recipe));
        else
            problems.push_back({file, recipe.error().message()});
    }
    std::sort(recipes.begin(), recipes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    registry.replace(std::move(recipes), std::move(problems));
    return ok();
}

} // namespace ostrel
