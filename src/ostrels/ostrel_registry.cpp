/*
 * Holds the recipes in a map keyed by id, backed by files in a folder, and renders them. The
 * folder is read on the first call that needs the recipes, and again on an explicit reload or
 * after a duplicate. Lookups copy recipes out under the map's lock, so callers never hold a
 * reference into it. Adding, replacing and removing change the file before the map, so that a
 * failed file operation leaves the map as it was. Rendering works on such a copy and adds the
 * language directive to the system text.
 */
#include "ostrels/ostrel_registry.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "ostrels/builtin/builtin_ostrels.hpp"
#include "ostrels/ostrel_storage.hpp"
#include "ostrels/ostrel_write.hpp"
#include "ostrels/recipe_checks.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"
#include "util/yaml/yaml_file.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::ostrels::registry"); }

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        // The test is on the text so far, so leading empty parts get no separator: "", "a" gives
        // "a".
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

// Replaces whatever reasons the record came with, and stores none rather than an empty list, so a
// set value means the recipe is broken.
void set_broken_reasons(Ostrel& recipe)
{
    auto reasons = check_undeclared_variables(recipe);
    if (reasons.empty())
        recipe.broken_reasons.reset();
    else
        recipe.broken_reasons = std::move(reasons);
}

// The error_code overload does not throw; a path that cannot be examined counts as absent.
bool file_exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The name of the language a document's code selects for the directive, or none.
std::optional<std::string_view> language_name(std::string_view code)
{
    // " PL " becomes "pl" and selects Polish. The whole code must match, so "pl-PL" becomes
    // "pl-pl" and selects nothing.
    std::string folded(trim_white_space(code));
    for (auto& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"pl", "Polish"}, {"en", "English"}, {"de", "German"}, {"fr", "French"}, {"es", "Spanish"}, {"it", "Italian"}};
    for (const auto& [known, name] : kNames)
        if (folded == known)
            return name;
    return std::nullopt;
}

// What a file held before it was overwritten, to put it back when the update fails later.
struct PriorFile {
    std::filesystem::path path;
    std::optional<std::string> bytes; // none: there was no file

    // The results are dropped because this runs when an update has already failed, and that first
    // failure is the one to report.
    void restore() const
    {
        if (bytes)
            (void)atomic_write(path, *bytes);
        else
            (void)delete_ostrel_file(path);
    }
};

// Call it before the write; afterwards the old bytes are gone.
PriorFile remember(const std::filesystem::path& path)
{
    PriorFile prior{path, std::nullopt};
    if (file_exists(path))
        if (auto bytes = read_file_bytes(path))
            prior.bytes = std::move(*bytes);
    return prior;
}

bool is_line_space(char c) { return c == ' ' || c == '\t'; }

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty text is found at every position.
void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

} // namespace

// Reads nothing from disk; the map stays empty until the first load.
OstrelRegistry::OstrelRegistry(OstrelConfig config, std::optional<json_schema::SchemaValidator> schema_validator)
    : m_config(std::move(config)),
      m_schema_validator(std::move(schema_validator)),
      m_engine(register_template_helpers()),
      m_recipes(std::make_shared<RecipeMap>())
{
}

// Without a validator the registry still works: check_recipe then skips the schema and checks only
// the templates.
std::shared_ptr<OstrelRegistry> make_ostrel_registry(const OstrelConfig& config)
{
    std::optional<json_schema::SchemaValidator> schema_validator;
    // The compile error itself is not logged: it can only come from the built-in text.
    if (auto compiled = compile_builtin_schema())
        schema_validator = std::move(*compiled);
    else
        logger()->warn("Schema validator not available, validation disabled");
    return std::make_shared<OstrelRegistry>(config, std::move(schema_validator));
}

// Loads at once, so a folder that cannot be read fails here and not at the first lookup.
Result<std::shared_ptr<OstrelRegistry>> init_ostrel_registry(const OstrelConfig& config)
{
    auto registry = make_ostrel_registry(config);
    OSTREL_TRY_VOID(registry->load_all_ostrels());
    return registry;
}

void OstrelRegistry::set_language_directive(std::optional<std::string> directive)
{
    std::unique_lock lock(m_directive_mutex);
    m_directive = std::move(directive);
}

// Returns a copy, so the lock is not held while the directive is rendered.
std::optional<std::string> OstrelRegistry::language_directive() const
{
    std::shared_lock lock(m_directive_mutex);
    return m_directive;
}

Result<Ostrel> OstrelRegistry::find_ostrel(std::string_view id) const
{
    OSTREL_TRY_VOID(loaded());
    // Reports a missing id as an empty optional; the outer result is left for a failure of the map
    // access itself.
    auto found = OSTREL_TRY(m_recipes->read([&](const RecipeMap::Map& map) -> std::optional<Ostrel> {
        auto entry = map.find(std::string(id));
        if (entry == map.end())
            return std::nullopt;
        return entry->second;
    }));
    if (!found)
        return fail("Ostrel not found: ", id);
    return std::move(*found);
}

Result<std::vector<Ostrel>> OstrelRegistry::list_registry_ostrels() const
{
    OSTREL_TRY_VOID(loaded());
    auto recipes = OSTREL_TRY(m_recipes->read([](const RecipeMap::Map& map) {
        std::vector<Ostrel> copies;
        copies.reserve(map.size());
        for (const auto& [id, recipe] : map)
            copies.push_back(recipe);
        return copies;
    }));
    // Names compare by bytes, so "Zebra" comes before "apple". Equal names stay in the order the
    // map gave them.
    std::stable_sort(recipes.begin(), recipes.end(), [](const Ostrel& a, const Ostrel& b) { return a.name < b.name; });
    return recipes;
}

// Schema problems are all gathered into one message. Template syntax is looked at only once the
// schema has passed, and there the first failure ends the check.
Result<void> OstrelRegistry::check_recipe(const Ostrel& recipe) const
{
    if (m_schema_validator) {
        auto problems = validate_against_schema(*m_schema_validator, ostrel_to_validation_json(recipe));
        if (!problems.empty()) {
            std::vector<std::string> messages;
            for (const ValidationProblem& problem : problems)
                messages.push_back(problem.message);
            return fail("Validation errors: ", join(messages, ", "));
        }
    }
    OSTREL_TRY_VOID(validate_template_syntax(m_engine, recipe.template_text));
    if (recipe.system)
        OSTREL_TRY_VOID(validate_template_syntax(m_engine, *recipe.system));
    return ok();
}

// Takes the map as an argument because callers are already inside a read of it. The file counts as
// well: one may lie at that path while the map has no recipe under that id, and a write would
// replace it.
bool OstrelRegistry::id_taken(const RecipeMap::Map& map, const std::string& candidate) const
{
    return map.contains(candidate) || file_exists(ostrel_file_path(m_config, candidate));
}

Result<Ostrel> OstrelRegistry::add_ostrel(Ostrel recipe)
{
    OSTREL_TRY_VOID(loaded());
    OSTREL_TRY_VOID(check_recipe(recipe));
    // A page that sends an id already in use would otherwise overwrite a user's recipe, or turn
    // a built-in one into a user file that no restore touches again.
    if (OSTREL_TRY(m_recipes->read([&](const RecipeMap::Map& map) { return id_taken(map, recipe.id); })))
        return fail("Ostrel already exists: ", recipe.id);
    // Whatever the caller sent, an added recipe is the user's own; with the flag set,
    // remove_ostrel and replace_ostrel would refuse it.
    recipe.meta.builtin = false;
    set_broken_reasons(recipe);
    auto path = ostrel_file_path(m_config, recipe.id);
    // The file comes first: if the write fails, the map has not gained a recipe that would be gone
    // after the next load.
    OSTREL_TRY_VOID(write_ostrel_file(recipe, path));
    // Kept in the same normalised form that replace_ostrel builds for its target, because that
    // method compares the two as plain text.
    recipe.source_path = normalize_path_string(path_text(path));
    OSTREL_TRY_VOID(m_recipes->write([&](RecipeMap::Map& map) { map.insert_or_assign(recipe.id, recipe); }));
    return recipe;
}

Result<void> OstrelRegistry::remove_ostrel(std::string_view id)
{
    OSTREL_TRY_VOID(loaded());
    // Two results are nested here: the outer one tells whether the map could be read, the inner
    // one whether the recipe may be deleted. The inner one is unwrapped below, after the read has
    // ended.
    auto source = OSTREL_TRY(m_recipes->read([&](const RecipeMap::Map& map) -> Result<std::optional<std::string>> {
        auto entry = map.find(std::string(id));
        if (entry == map.end())
            return fail("Ostrel not found: ", id);
        if (entry->second.meta.builtin)
            return fail("Cannot delete builtin ostrel: ", id, ". It will be restored on next startup.");
        return entry->second.source_path;
    }));
    auto source_path = OSTREL_TRY(std::move(source));
    // A failed delete returns before the map is touched. The other way round, the recipe would
    // vanish from the map and come back at the next load. A recipe without a file only leaves the
    // map.
    if (source_path)
        OSTREL_TRY_VOID(delete_ostrel_file(std::filesystem::path(*source_path)));
    return m_recipes->write([&](RecipeMap::Map& map) { map.erase(std::string(id)); });
}

std::string ostrel_name_slug(std::string_view name)
{
    static constexpr std::pair<std::string_view, char> kPolish[] = {
        {"Ą", 'a'}, {"Ć", 'c'}, {"Ę", 'e'}, {"Ł", 'l'}, {"Ń", 'n'}, {"Ó", 'o'}, {"Ś", 's'}, {"Ź", 'z'}, {"Ż", 'z'},
        {"ą", 'a'}, {"ć", 'c'}, {"ę", 'e'}, {"ł", 'l'}, {"ń", 'n'}, {"ó", 'o'}, {"ś", 's'}, {"ź", 'z'}, {"ż", 'z'}};
    std::string slug;
    bool pending_dash = false;
    for (std::size_t pos = 0; pos < name.size();) {
        char kept = 0;
        std::size_t length = 1;
        // These letters take more than one byte in UTF-8, so they are matched whole before the
        // single-byte test, and `length` then skips all their bytes.
        for (const auto& [letter, folded] : kPolish) {
            if (name.substr(pos).starts_with(letter)) {
                kept = folded;
                length = letter.size();
                break;
            }
        }
        if (!kept) {
            char c = name[pos];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                kept = c;
        }
        pos += length;
        if (!kept) {
            // Only noted, not written, so a run of dropped bytes yields one dash: the two bytes of
            // "ü" in "für" give "f-r".
            pending_dash = true;
            continue;
        }
        // Writing the dash just before the next kept character means that none stands at the start
        // or the end.
        if (pending_dash && !slug.empty())
            slug += '-';
        pending_dash = false;
        slug += kept;
    }
    return slug.empty() ? std::string("ostrel") : slug;
}

Result<Ostrel> OstrelRegistry::replace_ostrel(std::string_view current_id_text, Ostrel recipe)
{
    OSTREL_TRY_VOID(loaded());
    const std::string current_id(current_id_text);
    // The two facts needed once the read has ended, copied out of the entry.
    struct Stored {
        std::string name;
        std::optional<std::string> source_path;
    };
    auto looked_up = OSTREL_TRY(m_recipes->read([&](const RecipeMap::Map& map) -> Result<Stored> {
        auto entry = map.find(current_id);
        if (entry == map.end())
            return fail("Ostrel not found: ", current_id);
        if (entry->second.meta.builtin)
            return fail("Cannot modify builtin ostrel: ", current_id, ". Create a copy instead.");
        return Stored{entry->second.name, entry->second.source_path};
    }));
    auto stored = OSTREL_TRY(std::move(looked_up));

    recipe.meta.builtin = false;
    recipe.meta.updated = now_utc();

    // The id changes only with the name, so an id that differs from the slug of its name survives
    // edits to the rest of the recipe.
    std::string new_id = current_id;
    if (recipe.name != stored.name) {
        const auto slug = ostrel_name_slug(recipe.name);
        new_id = OSTREL_TRY(m_recipes->read([&](const RecipeMap::Map& map) {
            // The recipe's own id does not count as taken, so a new name whose slug equals the
            // current id keeps it without a suffix.
            auto taken = [&](const std::string& candidate) { return candidate != current_id && id_taken(map, candidate); };
            std::string candidate = slug;
            // With "summary" and "summary-2" both taken, the result is "summary-3".
            for (int suffix = 2; taken(candidate); ++suffix)
                candidate = str_cat(slug, "-", suffix);
            return candidate;
        }));
    }
    recipe.id = new_id;

    // Runs after the id is set, so that the schema sees the record as it will be written, and
    // before any file is touched.
    OSTREL_TRY_VOID(check_recipe(recipe));
    set_broken_reasons(recipe);
    const auto target = ostrel_file_path(m_config, new_id);
    const auto target_text = normalize_path_string(path_text(target));
    // The target may be the recipe's present file, so its bytes must be taken before the write
    // below.
    const auto prior = remember(target);
    OSTREL_TRY_VOID(write_ostrel_file(recipe, target));
    recipe.source_path = target_text;

    // The file the recipe came from goes when it is not the one just written (a rename, or a
    // recipe read from a file named otherwise); the file named after the old id may be another
    // recipe's. When it cannot go, the update is undone: it would come back at the next load.
    const bool drop_source = stored.source_path && *stored.source_path != target_text;
    // The old file is deleted inside the map's write, so readers of the map find the recipe either
    // under its old state or under its new one.
    auto swapped = m_recipes->write([&](RecipeMap::Map& map) -> Result<void> {
        if (drop_source) {
            // Returning here leaves the map unchanged, and the restore puts the target back, so
            // the old recipe stays in force.
            if (auto removed = delete_ostrel_file(std::filesystem::path(*stored.source_path)); !removed) {
                prior.restore();
                return removed;
            }
        }
        if (new_id != current_id)
            map.erase(current_id);
        map.insert_or_assign(new_id, recipe);
        return ok();
    });
    // Covers a failure of the map access itself. A refused delete arrives in the inner result,
    // unwrapped below, and has done its own restore.
    if (!swapped) {
        prior.restore();
        return fail(std::move(swapped).error());
    }
    OSTREL_TRY_VOID(std::move(*swapped));
    return recipe;
}

// Edits the text line by line instead of parsing and writing it anew, so comments, key order and
// layout of the source survive in the copy. Only the id, the builtin flag and a one-line
// broken_reasons change, and line ends become "\n".
std::string duplicate_recipe_text(std::string_view source, std::string_view new_id)
{
    std::string out;
    out.reserve(source.size() + new_id.size());
    bool inside_meta = false;
    bool id_done = false;
    bool builtin_done = false;
    bool first = true;
    std::size_t pos = 0;
    while (pos < source.size()) {
        auto end = source.find('\n', pos);
        auto line = source.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? source.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        const bool top_level = !line.empty() && !is_line_space(line.front());
        // Holds from the "meta:" line up to the next line that starts without a space or tab; an
        // empty line does not end it.
        if (top_level)
            inside_meta = line.starts_with("meta:");
        std::size_t indent = 0;
        while (indent < line.size() && is_line_space(line[indent]))
            ++indent;

        std::string written;
        // Drops "broken_reasons: [x]" as a whole line. A bare "broken_reasons:" is copied, because
        // its list follows on lines of its own that would otherwise lose their key.
        if (top_level && line.starts_with("broken_reasons:") &&
            !trim_white_space(line.substr(std::string_view("broken_reasons:").size())).empty()) {
            continue;
        } else if (!id_done && line.starts_with("id:")) {
            // Only the first such line at the very start of a line is taken, so an indented "id:"
            // in a nested mapping stays as it is.
            written = str_cat("id: ", new_id);
            id_done = true;
        } else if (inside_meta && !builtin_done && line.substr(indent).starts_with("builtin:")) {
            // The indentation is carried over, since in YAML it decides that the key belongs to
            // `meta`.
            written = str_cat(line.substr(0, indent), "builtin: false");
            builtin_done = true;
        } else if (top_level && line.starts_with("meta:") && line.find("builtin:") != std::string_view::npos) {
            // The one-line form, such as "meta: {builtin: true, author: x}", where the rest of the
            // line must be kept.
            written = std::string(line);
            replace_all(written, "builtin: true", "builtin: false");
            replace_all(written, "builtin:true", "builtin: false");
            builtin_done = true;
        } else {
            written = std::string(line);
        }
        if (!first)
            out += '\n';
        out += written;
        first = false;
    }
    // Line breaks are written between lines only, so the last one is put back here: "a\nb\n" is
    // read as two lines and would otherwise end at "b".
    if (source.ends_with('\n'))
        out += '\n';
    return out;
}

Result<Ostrel> OstrelRegistry::duplicate_ostrel_file(std::string_view id_text)
{
    OSTREL_TRY_VOID(loaded());
    const std::string id(id_text);
    struct Plan {
        std::string source_path;
        std::string new_id;
    };
    auto planned = OSTREL_TRY(m_recipes->read([&](const RecipeMap::Map& map) -> Result<Plan> {
        auto entry = map.find(id);
        if (entry == map.end())
            return fail("Ostrel not found: ", id);
        if (!entry->second.source_path)
            return fail("Ostrel '", id, "' has no file on disk");
        // For "memo" the candidates are "memo-copy", "memo-copy-2", "memo-copy-3" and so on.
        std::string candidate = id + "-copy";
        for (int suffix = 2; id_taken(map, candidate); ++suffix)
            candidate = str_cat(id, "-copy-", suffix);
        return Plan{*entry->second.source_path, candidate};
    }));
    auto plan = OSTREL_TRY(std::move(planned));

    auto source_text = yaml::read_file(std::filesystem::path(plan.source_path), yaml::kRecipeFile);
    // A file over the size limit is reported with the reader's own message; for other faults the
    // path alone is named.
    if (!source_text)
        return fail("Failed to read source ostrel: ", source_text.error().fault == yaml::FileFault::TooLarge
                                                          ? source_text.error().error.message()
                                                          : plan.source_path);
    const auto copy_text = duplicate_recipe_text(*source_text, plan.new_id);

    const auto target = ostrel_file_path(m_config, plan.new_id);
    const auto folder = target.parent_path();
    if (!file_exists(folder)) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return fail("Failed to create ostrels dir: ", path_text(folder));
    }
    // Never over a file that appeared since the check: that would be someone else's recipe.
    AtomicWriteOptions options;
    options.overwrite = Overwrite::No;
    if (!atomic_write(target, copy_text, options))
        return fail("Failed to write duplicate: ", path_text(target));

    // A copy that does not load as the new recipe (its text has no id line, say) would shadow
    // the source under the source's id: it goes again, and the map is read anew without it.
    auto undo = [&](Error error) -> Result<Ostrel> {
        (void)delete_ostrel_file(target);
        if (auto reloaded = load_all_ostrels(); !reloaded)
            logger()->warn("Reload after a failed duplicate failed: {}", reloaded.error().message());
        return fail(std::move(error));
    };
    // Reading the whole folder again brings the copy in through the same path as the other
    // recipes, with its broken reasons and its source path.
    if (auto loaded = load_all_ostrels(); !loaded)
        return undo(std::move(loaded).error());
    // Looking it up by the new id proves that the copied text really carries that id.
    auto copy = find_ostrel(plan.new_id);
    if (!copy)
        return undo(std::move(copy).error());
    return copy;
}

// A reload swaps the contents of this same map object, so whoever keeps the pointer sees the
// recipes of later loads too.
std::shared_ptr<RecipeMap> OstrelRegistry::recipes() const
{
    // A first load that fails leaves the map empty: the caller finds no recipe.
    if (auto first = loaded(); !first)
        logger()->warn("{}", first.error().message());
    return m_recipes;
}

// Reads the folder once, however many threads ask at the same time. A failed read leaves the flag
// unset, so the next call tries again.
Result<void> OstrelRegistry::loaded() const
{
    // The acquire pairs with the release store that follows a load, so a thread that sees true
    // also sees the filled map, without taking the mutex.
    if (m_loaded.load(std::memory_order_acquire))
        return ok();
    std::lock_guard lock(m_first_load);
    // Another thread may have finished the load while this one waited for the mutex; without the
    // second test the folder would be read again.
    if (m_loaded.load(std::memory_order_relaxed))
        return ok();
    if (auto first = read_folder(); !first)
        return fail("Failed to initialize ostrels registry: ", first.error().message());
    m_loaded.store(true, std::memory_order_release);
    return ok();
}

// Reads the folder even when it has been read before. Setting the flag spares later calls the
// first load.
Result<void> OstrelRegistry::load_all_ostrels()
{
    OSTREL_TRY_VOID(read_folder());
    m_loaded.store(true, std::memory_order_release);
    return ok();
}

Result<void> OstrelRegistry::read_folder() const
{
    OSTREL_TRY_VOID(ensure_ostrels_dir(m_config));
    // Must come before the files are loaded, so that recipes restored now are part of this load.
    auto restored = OSTREL_TRY(restore_builtin_ostrels(m_config.app_data_dir()));
    if (restored > 0)
        logger()->info("Restored {} builtin ostrels", restored);
    auto recipes = OSTREL_TRY(load_ostrel_files(m_config));
    for (auto& recipe : recipes) {
        set_broken_reasons(recipe);
        if (recipe.broken_reasons)
            logger()->warn("Ostrel '{}' has {} broken reason(s): {}", recipe.id, recipe.broken_reasons->size(),
                           join(*recipe.broken_reasons, "; "));
    }
    // The new map is filled before the lock is taken and swapped in under it; the old one is
    // freed after the lock is let go. Readers see the old map or the new one, and wait only for
    // the swap.
    RecipeMap::Map fresh;
    fresh.reserve(recipes.size());
    for (auto& recipe : recipes) {
        logger()->debug("Loaded ostrel: {}", recipe.id);
        // The key is copied out first because the recipe it comes from is moved away in the next
        // statement. When two files carry the same id, the later one in the list wins.
        auto key = recipe.id;
        fresh.insert_or_assign(std::move(key), std::move(recipe));
    }
    // Taken before the swap, after which `fresh` holds the old recipes.
    const auto count = fresh.size();
    OSTREL_TRY_VOID(m_recipes->write([&](RecipeMap::Map& map) { map.swap(fresh); }));
    logger()->info("Loaded {} ostrels", count);
    return ok();
}

// The directive is an extra: when it cannot be rendered, a warning is logged and the recipe is
// rendered without it. Failures of the recipe itself are returned.
Result<RenderedOstrel> OstrelRegistry::render(std::string_view id, ExecutionContext context, RenderErrors errors) const
{
    auto recipe = OSTREL_TRY(find_ostrel(id));
    std::optional<std::string> suffix;
    if (auto directive = language_directive()) {
        auto data = nlohmann::ordered_json::object();
        // An absent or unknown language leaves `language_name` out of the data, so the directive
        // can test for the key.
        if (context.document && context.document->language)
            if (auto name = language_name(*context.document->language))
                data["language_name"] = *name;
        if (auto rendered = m_engine.render(*directive, data)) {
            auto trimmed = trim_white_space(*rendered);
            // A directive that renders to nothing but white space adds nothing, not even the blank
            // line.
            if (!trimmed.empty())
                suffix = std::string(trimmed);
        } else {
            logger()->warn("Failed to render language directive: Failed to render template string");
        }
    }
    auto rendered = OSTREL_TRY(render_template_and_system(m_engine, recipe, context, errors));
    if (suffix) {
        // "Be brief.\n" and "Answer in Polish." give "Be brief.\n\nAnswer in Polish."; the trim
        // keeps the gap at one blank line. Without a system text the directive becomes the system
        // text.
        if (rendered.system)
            rendered.system = str_cat(trim_end_white_space(*rendered.system), "\n\n", *suffix);
        else
            rendered.system = std::move(suffix);
    }
    return rendered;
}

// Renders the text as given, so unsaved edits can be shown: no stored recipe is looked up, no
// folder is read and no language directive is added.
Result<std::string> OstrelRegistry::preview_ostrel_template(std::string_view text, ExecutionContext context) const
{
    auto data = OSTREL_TRY(build_template_data(context));
    auto rendered = m_engine.render(text, data);
    if (!rendered)
        return fail("Failed to render template string");
    return std::move(*rendered);
}

} // namespace ostrel
