/*
 * Keeps recipes as YAML files in one folder below the application data folder and reads them back.
 * An id becomes a file stem and then a path; writing builds the whole text, checks its size and
 * hands it to an atomic write, while loading lists the folder, sorts the names and parses file by
 * file. The functions share no state but the folder itself and take no lock, so callers must order
 * concurrent changes themselves. A single read or write reports its failure, whereas loading the
 * folder logs an unreadable recipe and goes on.
 */
#include "ostrels/ostrel_storage.hpp"

#include <algorithm>
#include <system_error>

#include <unicode/uchar.h>

#include "filesystem/atomic_write.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_write.hpp"
#include "settings/ostrel_config.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml_file.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::ostrels::storage"); }

bool keeps_in_stem(char32_t code_point)
{
    // The underscore is punctuation to Unicode, so neither test below would keep it.
    if (code_point == U'_')
        return true;
    auto c = static_cast<UChar32>(code_point);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC))
        return true;
    // Digits are not alphabetic and need their category: decimal digits, letter numbers such as a
    // Roman numeral sign, and others such as a superscript two are kept.
    auto category = u_charType(c);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// The length of the line break that begins at `pos` (CR LF, CR, LF, NEL, LS or PS: every break
// that some YAML reader honours), or 0.
std::size_t line_break_at(std::string_view text, std::size_t pos)
{
    // `pos` must lie inside `text`. CR LF counts as one break of two bytes; taken separately it
    // would add an empty comment line.
    if (text[pos] == '\r')
        return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    if (text[pos] == '\n')
        return 1;
    // From here the breaks are multi-byte UTF-8: NEL takes two bytes, LS and PS three, and the
    // caller skips exactly that many.
    if (text.substr(pos).starts_with("\xC2\x85"))
        return 2;
    if (text.substr(pos).starts_with("\xE2\x80\xA8") || text.substr(pos).starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

// "# " before each line of `text`.
void append_header_comment(std::string& out, std::string_view text)
{
    out += "# ";
    for (std::size_t pos = 0; pos < text.size();) {
        // Each break is replaced by a newline and a fresh "# ", so "a\r\nb" gives "# a\n# b".
        // Copied as it stands, the text after a break would leave the comment and be read as YAML.
        if (auto length = line_break_at(text, pos)) {
            out += "\n# ";
            pos += length;
        } else {
            out += text[pos++];
        }
    }
    out += '\n';
}

// The extension as the platform's path type gives it: none without a dot, or when the only dot
// begins the name.
std::string_view extension_of(std::string_view name)
{
    auto dot = name.rfind('.');
    // "a.b.yaml" gives "yaml", while ".yaml" gives nothing and is therefore passed over by the
    // loader.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

bool exists_at(const std::filesystem::path& path)
{
    std::error_code error;
    // The error code overload does not throw; a path whose status cannot be read counts as not
    // existing.
    return std::filesystem::exists(path, error);
}

} // namespace

std::filesystem::path ostrels_dir(const std::filesystem::path& app_data_dir)
{
    return app_data_dir / std::string(kOstrelsFolderName);
}

// Replaces every code point that keeps_in_stem refuses, and every undecodable piece, by one "-",
// so no dot or slash survives: "../a b" becomes "---a-b". Different ids can share a stem, as "a b"
// and "a/b" do, so a free id does not prove a free file.
std::string ostrel_file_stem(std::string_view id)
{
    std::string stem;
    stem.reserve(id.size());
    for (std::size_t pos = 0; pos < id.size();) {
        auto decoded = utf8::decode_at(id, pos);
        if (decoded.valid && keeps_in_stem(decoded.code_point))
            stem.append(id.substr(pos, decoded.length));
        else
            stem += '-';
        pos += decoded.length;
    }
    return stem;
}

Result<std::string> ostrel_file_text(const Ostrel& recipe)
{
    Result<std::string> yaml_text = [&] {
        // The recipe is copied only when there are reasons to strip; otherwise it is serialized
        // directly.
        if (!recipe.broken_reasons)
            return ostrel_to_yaml(recipe);
        Ostrel copy = recipe;
        copy.broken_reasons.reset();
        return ostrel_to_yaml(copy);
    }();
    if (!yaml_text)
        return fail("Failed to serialize ostrel");
    std::string text;
    // The 8 spare bytes cover two "# " prefixes, two line ends and the blank line, 7 in all; line
    // breaks inside the name or description can still make the string grow.
    text.reserve(yaml_text->size() + recipe.name.size() + recipe.description.size() + 8);
    append_header_comment(text, recipe.name);
    append_header_comment(text, recipe.description);
    text += '\n';
    text += *yaml_text;
    return text;
}

Result<void> ensure_ostrels_dir(const OstrelConfig& config) { return ensure_ostrels_dir(config.app_data_dir()); }

Result<void> ensure_ostrels_dir(const std::filesystem::path& app_data_dir)
{
    auto folder = ostrels_dir(app_data_dir);
    if (exists_at(folder))
        return ok();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error is tested rather than the returned bool, which is also false when the folder
    // appeared in the meantime.
    if (error)
        return fail("Failed to create ostrels directory");
    logger()->info("Created ostrels directory at {}", path_text(folder));
    return ok();
}

std::filesystem::path ostrel_file_path(const OstrelConfig& config, std::string_view id)
{
    return ostrel_file_path(config.app_data_dir(), id);
}

std::filesystem::path ostrel_file_path(const std::filesystem::path& app_data_dir, std::string_view id)
{
    return ostrels_dir(app_data_dir) / (ostrel_file_stem(id) + ".yaml");
}

Result<Ostrel> read_ostrel_file(const std::filesystem::path& path)
{
    auto text = yaml::read_file(path, yaml::kRecipeFile);
    // Only the size error passes on the reader's own message; other read failures, and text that
    // is not valid UTF-8, name just the path.
    if (!text && text.error().fault == yaml::FileFault::TooLarge)
        return fail("Failed to read ostrel file: ", text.error().error.message());
    if (!text || !utf8::is_valid(*text))
        return fail("Failed to read ostrel file: ", path_text(path));
    auto recipe = parse_ostrel_yaml(*text);
    if (!recipe)
        return fail("Failed to parse ostrel file: ", path_text(path));
    // Set after parsing, so it names the file actually read.
    recipe->source_path = normalize_path_string(path_text(path));
    return recipe;
}

Result<void> write_ostrel_file(const Ostrel& recipe, const std::filesystem::path& path)
{
    if (path.has_parent_path() && !exists_at(path.parent_path())) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return fail(os_error_text(error));
    }
    // Text and size are settled before the target is touched, so a recipe refused here leaves an
    // existing file as it was.
    auto text = OSTREL_TRY(ostrel_file_text(recipe));
    // A file above the limit would not be read back: the recipe would be lost at the next load.
    if (text.size() > yaml::kRecipeFile.limit)
        return fail(yaml::too_large_text(str_cat("Recipe '", recipe.id, "'"), yaml::kRecipeFile));
    if (!atomic_write(path, text))
        return fail("Failed to write ostrel file: ", path_text(path));
    return ok();
}

Result<void> delete_ostrel_file(const std::filesystem::path& path)
{
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link is removed rather than taken
    // for a missing file.
    auto status = std::filesystem::symlink_status(path, error);
    // Tested before `error`, which may also be set for a missing path; the other order could turn
    // an already deleted file into a failure.
    if (status.type() == std::filesystem::file_type::not_found)
        return ok();
    // Directories are refused explicitly because remove would delete an empty one.
    if (error || status.type() == std::filesystem::file_type::directory || !std::filesystem::remove(path, error) || error)
        return fail("Failed to delete ostrel file: ", path_text(path));
    return ok();
}

Result<std::vector<Ostrel>> load_ostrel_files(const OstrelConfig& config) { return load_ostrel_files(config.app_data_dir()); }

Result<std::vector<Ostrel>> load_ostrel_files(const std::filesystem::path& app_data_dir)
{
    auto folder = ostrels_dir(app_data_dir);
    // A missing folder is an empty collection, not an error.
    if (!exists_at(folder))
        return std::vector<Ostrel>{};

    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return fail(os_error_text(error));
    std::vector<std::filesystem::path> paths;
    for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error)
            break;
        paths.push_back(entries->path());
    }
    // A failed increment turns the iterator into the end one, so the loop can stop without
    // reaching its inner check. Testing again here keeps a partial listing from passing as
    // complete.
    if (error)
        return fail(os_error_text(error));
    // The listing order of the file system is not stable; the byte order of the names is.
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });

    std::vector<Ostrel> recipes;
    for (const auto& path : paths) {
        // A named copy, since extension_of returns a view into it.
        const std::string name = path.filename().native();
        auto extension = extension_of(name);
        // The comparison is case-sensitive: "a.yml" is read, "a.YAML" and "_a.yaml" are not.
        if ((extension != "yaml" && extension != "yml") || name.starts_with("_"))
            continue;
        auto recipe = read_ostrel_file(path);
        // One bad file costs only its own recipe; the rest still load.
        if (!recipe) {
            logger()->warn("Failed to load ostrel {}: {}", path_text(path), recipe.error().message());
            continue;
        }
        logger()->debug("Loaded ostrel: {} from {}", recipe->id, path_text(path));
        // Two files with the same id both end up in the result, in name order; choosing between
        // them is left to the caller.
        recipes.push_back(std::move(*recipe));
    }
    return recipes;
}

} // namespace ostrel
