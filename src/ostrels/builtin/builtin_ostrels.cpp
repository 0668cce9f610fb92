#include "ostrels/builtin/builtin_ostrels.hpp"

#include <array>
#include <optional>
#include <string>
#include <system_error>

#include "bundled/ostrels.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_storage.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"
#include "util/yaml/yaml_file.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::ostrels::builtin"); }

const std::array<BuiltinOstrel, 17>& table()
{
    static const std::array<BuiltinOstrel, 17> kTable = {{
        {"summarize", bundled::summarize_yaml()},
        {"expand", bundled::expand_yaml()},
        {"simplify", bundled::simplify_yaml()},
        {"refine", bundled::refine_yaml()},
        {"change-tone", bundled::change_tone_yaml()},
        {"continue-writing", bundled::continue_writing_yaml()},
        {"generate-title", bundled::generate_title_yaml()},
        {"action-items", bundled::action_items_yaml()},
        {"extract-key-points", bundled::extract_key_points_yaml()},
        {"generate-tags", bundled::generate_tags_yaml()},
        {"fix-grammar", bundled::fix_grammar_yaml()},
        {"analyze-and-translate", bundled::analyze_and_translate_yaml()},
        {"risk-assessment", bundled::risk_assessment_yaml()},
        {"plain-language-notes", bundled::plain_language_notes_yaml()},
        {"translate", bundled::translate_yaml()},
        {"playbook-check", bundled::playbook_check_yaml()},
        {"draft-playbook", bundled::draft_playbook_yaml()},
    }};
    return kTable;
}

// Whether the file at `path` must be written afresh, with the log line that says why.
bool needs_restore(const BuiltinOstrel& builtin, const std::filesystem::path& path,
                   const std::optional<std::string>& builtin_version)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return true;
    auto text = yaml::read_file(path, yaml::kRecipeFile);
    if (!text) {
        logger()->warn("Cannot read bundled ostrel {} from disk: {} — restoring from embedded", builtin.id,
                       text.error().error.message());
        return true;
    }
    auto on_disk = parse_ostrel_yaml(*text);
    if (!on_disk) {
        logger()->warn("Bundled ostrel {} on disk does not parse: {} — restoring from embedded", builtin.id,
                       on_disk.error().message());
        return true;
    }
    if (builtin_version && on_disk->meta.builtin && on_disk->meta.version != *builtin_version) {
        logger()->info("Bundled ostrel {} on disk is stale (v{} → v{}) — restoring from embedded", builtin.id,
                       on_disk->meta.version, *builtin_version);
        return true;
    }
    return false;
}

} // namespace

std::span<const BuiltinOstrel> builtin_ostrels() { return table(); }

Result<std::size_t> restore_builtin_ostrels(const std::filesystem::path& app_data_dir)
{
    OSTREL_TRY_VOID(ensure_ostrels_dir(app_data_dir));
    const auto folder = ostrels_dir(app_data_dir);
    std::size_t restored = 0;
    for (const BuiltinOstrel& builtin : table()) {
        const auto path = folder / (std::string(builtin.id) + ".yaml");
        std::optional<std::string> builtin_version;
        if (auto embedded = parse_ostrel_yaml(builtin.yaml))
            builtin_version = embedded->meta.version;
        if (!needs_restore(builtin, path, builtin_version))
            continue;

        auto recipe = parse_ostrel_yaml(builtin.yaml);
        if (!recipe) {
            logger()->warn("Failed to parse bundled ostrel {}: {}", builtin.id, recipe.error().message());
            continue;
        }
        recipe->meta.builtin = true;
        if (auto written = write_ostrel_file(*recipe, path); !written) {
            logger()->warn("Failed to restore builtin {}: {}", builtin.id, written.error().message());
            continue;
        }
        logger()->info("Restored builtin ostrel: {} -> {}", builtin.id, path_text(path));
        ++restored;
    }
    if (restored > 0)
        logger()->info("Restored {} builtin ostrels (out of {} bundled)", restored, table().size());
    return restored;
}

} // namespace ostrel
