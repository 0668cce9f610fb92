#include "placeholders/output_files.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "filesystem/write_guard.hpp"
#include "placeholders/blocking_join.hpp"
#include "placeholders/output_checks.hpp"
#include "util/text_case.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::placeholders {
namespace {

bool entry_exists(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool is_pdf_or_html_name(std::string_view name)
{
    const std::string lower = unicode_lowercase(name);
    return lower.ends_with(".pdf") || lower.ends_with(".html") || lower.ends_with(".htm");
}

} // namespace

Result<CreatedFile> write_filled_output(std::string_view directory, std::string_view filename,
                                        std::span<const std::uint8_t> contents, WriteGuard& guard, Runtime& runtime)
{
    if (contents.size() > kMaxFilledBytes)
        return fail("The file is too large to save.");
    const std::string folder = OSTREL_TRY(validate_output_folder(directory));
    std::string name = OSTREL_TRY(validate_output_file_name(filename));
    if (!is_pdf_or_html_name(name))
        return fail("Only a PDF or HTML file can be saved here.");
    const std::filesystem::path target = std::filesystem::path(folder) / name;
    OSTREL_TRY_VOID(guard.check_write_allowed(target));
    return join_blocking(runtime, "write_filled_output", [&]() -> Result<CreatedFile> {
        const std::string_view bytes(reinterpret_cast<const char*>(contents.data()), contents.size());
        OSTREL_TRY_VOID(create_new_file(target, bytes));
        return created_file(target, std::move(name));
    });
}

namespace {

// A name is one component: with a separator it would name another path, which the probes must
// never look at.
Result<void> refuse_separator(std::string_view name)
{
    if (name.find_first_of("/\\") != std::string_view::npos)
        return fail(kNameWithSeparator);
    return ok();
}

} // namespace

Result<bool> placeholder_target_exists(std::string_view directory, std::string_view filename, const WriteGuard& guard)
{
    const std::string_view folder = trimmed(directory);
    const std::string_view name = trimmed(filename);
    if (folder.empty() || name.empty())
        return false;
    OSTREL_TRY_VOID(refuse_separator(name));
    const std::filesystem::path target = std::filesystem::path(folder) / std::string(name);
    // Of a place the user could not write to, nothing is told: not whether anything is there.
    if (!guard.is_write_allowed(target))
        return false;
    return entry_exists(target);
}

Result<std::string> placeholder_suggest_unique_filename(std::string_view directory, std::string_view filename,
                                                        const WriteGuard& guard)
{
    const std::string_view folder_text = trimmed(directory);
    const std::string_view name = trimmed(filename);
    if (folder_text.empty() || name.empty())
        return std::string(filename);
    OSTREL_TRY_VOID(refuse_separator(name));
    const std::filesystem::path folder(folder_text);
    // Outside the places the user may write to, the name is given back as if the folder were
    // not there: the answer tells nothing about what such a folder holds.
    if (!guard.is_write_allowed(folder / std::string(name)))
        return std::string(name);
    if (!entry_exists(folder) || !entry_exists(folder / std::string(name)))
        return std::string(name);
    const FileNameParts parts = split_file_extension(name);
    for (unsigned suffix = 2; suffix <= kLastSuggestedSuffix; ++suffix) {
        std::string candidate = str_cat(parts.stem, "-", suffix);
        if (parts.extension && !parts.extension->empty())
            candidate += str_cat(".", *parts.extension);
        if (guard.is_write_allowed(folder / candidate) && !entry_exists(folder / candidate))
            return candidate;
    }
    return fail("Could not find a free filename after 1000 attempts");
}

} // namespace ostrel::placeholders
