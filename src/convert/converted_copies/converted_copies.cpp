/*
 * Ties a source document to the Markdown copies beside it, going by the folder as it is on disk
 * and keeping nothing between calls. The search for a free name probes candidates with stat until
 * one cannot be read. The two lookups take the folder's pairs from list_converted_markdown_pairs
 * and match or filter them, passing on its failure.
 */
#include "convert/converted_copies/converted_copies.hpp"

#include <sys/stat.h>

#include "filesystem/scan/converted_markdown_pairs.hpp"
#include "util/str_cat.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::convert {

namespace {

// A failed stat of whatever cause gives false, so a dangling symbolic link counts as absent just
// as a missing file does.
bool metadata_readable(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A relative name alone has the empty folder as its parent; only the root (and the empty path)
// has none.
bool has_parent(const std::filesystem::path& path)
{
    return !path.empty() && path.has_relative_path();
}

} // namespace

Result<std::filesystem::path> find_free_markdown_name(const std::filesystem::path& source)
{
    if (!has_parent(source))
        return fail("Source path has no parent directory");
    const std::filesystem::path parent = source.parent_path();
    std::string stem = source.filename().stem().native();
    if (stem.empty() || !utf8::is_valid(stem))
        stem = "file";
    const std::string first = stem + ".md";
    // Splitting the full name, not the stem, puts the number before a compound extension:
    // "plan.playbook" gives "plan.playbook.md" first, then "plan-2.playbook.md".
    const FileNameParts parts = split_file_extension(first);
    const std::string base(parts.stem);
    const std::string extension = parts.extension ? std::string(*parts.extension) : std::string("md");
    if (const auto candidate = parent / first; !metadata_readable(candidate))
        return candidate;
    // The plain name counts as the first, so numbers start at 2.
    for (int number = 2; number <= 99; ++number) {
        const auto candidate = parent / str_cat(base, "-", number, ".", extension);
        if (!metadata_readable(candidate))
            return candidate;
    }
    return fail("Could not find a free markdown filename next to '", stem, "' (tried up to -99)");
}

Result<std::optional<std::string>> find_converted_markdown(const std::filesystem::path& source)
{
    const std::string name = source.filename().native();
    if (name.empty() || !utf8::is_valid(name))
        return fail("Invalid source path");
    if (!has_parent(source))
        return fail("No parent directory for: ", display_file_name(path_text(source)));
    const auto records = OSTREL_TRY(list_converted_markdown_pairs(source.parent_path()));
    // When several copies name the same source, the first in the listing's order wins.
    for (const auto& record : records)
        if (record.source_file == name)
            return std::optional<std::string>(display_path(record.markdown));
    return std::optional<std::string>();
}

Result<std::vector<std::pair<std::string, std::string>>> list_source_pairs(const std::filesystem::path& folder)
{
    const auto records = OSTREL_TRY(list_converted_markdown_pairs(folder));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& record : records) {
        const auto source = folder / record.source_file;
        // Front matter may name a source that has since been deleted or renamed; such a pair is
        // left out.
        if (metadata_readable(source))
            pairs.emplace_back(display_path(source), display_path(record.markdown));
    }
    return pairs;
}

} // namespace ostrel::convert
