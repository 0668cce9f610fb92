#pragma once

// OstrelRegistry: every recipe of the running system in memory, by id, filled from the folder
// `ostrels` of the application data folder (the built-in recipes live there as files too). One
// shared service, used at once from the event-loop thread, the async workers and the prompts
// watcher. Callers name recipes by id and always receive copies.
//
// State:
// - a copy of the configuration (only its application data folder is used);
// - the optional recipe schema validator (absent when the built-in schema did not compile; add
//   and replace then skip the schema step);
// - the recipe template engine, built once and only read;
// - the map of recipes (RecipeMap, its own reader-writer lock), shared with the chain resolution;
// - the output-language directive, a template behind a second reader-writer lock;
// - whether the first load has run (it runs at the first use of the recipes, behind a mutex of its
//   own that only that load takes).
// No operation holds both locks. All file work happens outside the map's write lock, except the
// removal of a renamed recipe's old file in replace_ostrel.
//
// Built-in recipes (`meta.builtin` true) cannot be changed or deleted here; every recipe the
// registry stores from the page or copies has `meta.builtin` false. `broken_reasons` is set
// whenever a recipe is stored and never written to a file; `source_path` is the recipe's file.
//
// Errors (the commands hand the text on as it stands): "Ostrel not found: <id>", "Ostrel already
// exists: <id>", "Cannot delete builtin ostrel: <id>. It will be restored on next startup.",
// "Cannot modify builtin ostrel: <id>. Create a copy instead.", "Validation errors: <m1>, <m2>",
// the syntax check's "Template validation failed", the recipe file errors, "Ostrel '<id>' has no
// file on disk", "Failed to read source ostrel: <path>", "Failed to create ostrels dir:
// <folder>", "Failed to write duplicate: <path>", the render errors, and the lock texts.
// Log target "ostrel_lib::ostrels::registry".

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/execution_context.hpp"
#include "ostrels/ostrel.hpp"
#include "ostrels/ostrel_render.hpp"
#include "ostrels/recipe_map.hpp"
#include "ostrels/recipe_schema.hpp"
#include "ostrels/template_helpers.hpp"
#include "settings/ostrel_config.hpp"
#include "util/result.hpp"

namespace ostrel {

class OstrelRegistry {
public:
    // Use init_ostrel_registry; the registry starts empty and without a directive.
    OstrelRegistry(OstrelConfig config, std::optional<json_schema::SchemaValidator> schema_validator);

    const OstrelConfig& config() const { return m_config; }
    // The compiled recipe schema, none when it failed to compile; set at construction only, so
    // it is read without a lock.
    const std::optional<json_schema::SchemaValidator>& schema_validator() const { return m_schema_validator; }
    const RecipeTemplateEngine& template_engine() const { return m_engine; }
    // The handle the chain resolution reads the map through, after the first load.
    std::shared_ptr<RecipeMap> recipes() const;

    // The first load (load_all_ostrels), run once at the first use of the recipes rather than at
    // start-up: a launch that reads no recipe reads no recipe file. Every operation below that
    // reads or changes the recipes waits for it. A first load that fails is tried again at the next
    // use, and is that use's error: "Failed to initialize ostrels registry: <error>".
    Result<void> loaded() const;

    // Replaces the directive (none clears it). Called at start-up and after every prompts reload.
    void set_language_directive(std::optional<std::string> directive);
    std::optional<std::string> language_directive() const;

    // A copy of the recipe (ids compared exactly).
    Result<Ostrel> find_ostrel(std::string_view id) const;

    // Copies of all recipes, sorted by the bytes of their names (stable; "Zebra" before "apple").
    Result<std::vector<Ostrel>> list_registry_ostrels() const;

    // Checks (schema, template and system syntax), marks the recipe as the user's, writes
    // ostrels/<stem of id>.yaml and stores it. An id that the map holds or whose file exists is
    // refused ("Ostrel already exists: <id>"): nothing of a user's recipe or a built-in one is
    // overwritten.
    Result<Ostrel> add_ostrel(Ostrel recipe);

    // Deletes a user recipe's file (one already gone counts as deleted) and then its entry.
    Result<void> remove_ostrel(std::string_view id);

    // The update of a recipe from the page's editor. The id stays while the name is unchanged;
    // a new name gives the id of its slug (Polish letters folded, a-z and 0-9 kept, other runs as
    // one "-", "ostrel" when empty), made free in the map and the folder with "-2", "-3", ...
    // The recipe is written to the file of its final id; the file it came from is removed when it
    // is another one. When that removal fails the update fails and leaves map and folder as they
    // were.
    Result<Ostrel> replace_ostrel(std::string_view current_id, Ostrel recipe);

    // Copies a recipe's file text (comments and layout kept) to the file of "<id>-copy" (or
    // "<id>-copy-2", ...), with its id line and built-in mark rewritten, reloads, and gives the
    // new recipe. A copy that does not end up as that recipe is removed again.
    Result<Ostrel> duplicate_ostrel_file(std::string_view id);

    // Creates the folder when missing, restores the built-in files, reads every recipe file and
    // then, under the write lock, replaces the whole map (the last file in name order wins for an
    // id). A failure before the swap leaves the map as it was.
    Result<void> load_all_ostrels();

    // The recipe's template and system text rendered with the context, the language directive
    // (rendered with the document's language, trimmed) appended to the system text.
    Result<RenderedOstrel> render(std::string_view id, ExecutionContext context,
                                  RenderErrors errors = RenderErrors::Message) const;

    // A template text rendered with the context, nothing appended.
    Result<std::string> preview_ostrel_template(std::string_view text, ExecutionContext context) const;

private:
    // The body of load_all_ostrels (the map is behind its own lock, so this reads as const).
    Result<void> read_folder() const;
    Result<void> check_recipe(const Ostrel& recipe) const;
    bool id_taken(const RecipeMap::Map& map, const std::string& candidate) const;

    const OstrelConfig m_config;
    const std::optional<json_schema::SchemaValidator> m_schema_validator;
    const RecipeTemplateEngine m_engine;
    const std::shared_ptr<RecipeMap> m_recipes;

    mutable std::shared_mutex m_directive_mutex;
    std::optional<std::string> m_directive;

    mutable std::mutex m_first_load;
    mutable std::atomic<bool> m_loaded{false};
};

// Builds the registry, its first load left to its first use. Logs "Schema validator not
// available, validation disabled" when the schema check is missing.
std::shared_ptr<OstrelRegistry> make_ostrel_registry(const OstrelConfig& config);

// Builds the registry and runs its first load; the load's error is the error of creation.
Result<std::shared_ptr<OstrelRegistry>> init_ostrel_registry(const OstrelConfig& config);

// The id a recipe named `name` would take before the uniqueness check ("Zażółć gęślą jaźń!" ->
// "zazolc-gesla-jazn").
std::string ostrel_name_slug(std::string_view name);

// The text of a duplicate: `source` with its first "id:" line naming `new_id`, its built-in mark
// set to false and an inline `broken_reasons` line left out.
std::string duplicate_recipe_text(std::string_view source, std::string_view new_id);

} // namespace ostrel
