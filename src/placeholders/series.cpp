/*
 * Plans and writes a series of documents, one file for each table row. Planning picks names
 * against the disk and against the names already given in the same run, and creates no file, so a
 * name free then can be taken before the writing starts. Generation takes the names it is sent,
 * makes every check that concerns the whole series first, and then writes row by row, where a
 * failing row is recorded and the others go on.
 */
#include "placeholders/series.hpp"

#include <sys/stat.h>

#include "filesystem/write_guard.hpp"
#include "placeholders/blocking_join.hpp"
#include "placeholders/filled_document.hpp"
#include "placeholders/output_checks.hpp"
#include "placeholders/parser.hpp"
#include "util/text_case.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::placeholders {
namespace {

// stat follows links, so a link to a missing file counts as absent, as does a path whose lookup
// fails for another reason.
bool entry_exists(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A refused row carries an empty name and a message; a planned one carries a name and no message.
PlannedFile row_error(std::string_view message) { return {"", false, std::string(message)}; }

} // namespace

nlohmann::ordered_json to_json(const PlannedFile& file)
{
    return {{"filename", file.filename},
            {"renamed", file.renamed},
            {"error", file.error ? nlohmann::ordered_json(*file.error) : nlohmann::ordered_json(nullptr)}};
}

nlohmann::ordered_json to_json(const std::vector<PlannedFile>& files)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const PlannedFile& file : files)
        out.push_back(to_json(file));
    return out;
}

nlohmann::ordered_json to_json(const SeriesResult& result)
{
    nlohmann::ordered_json created = nlohmann::ordered_json::array();
    for (const CreatedFile& file : result.created)
        created.push_back(to_json(file));
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (const FailedFile& file : result.failed)
        failed.push_back({{"row", file.row}, {"filename", file.filename}, {"error", file.error}});
    return {{"created", std::move(created)}, {"failed", std::move(failed)}};
}

// Exactly kMaxSeriesRows rows still pass. Planning and generation both call this before they look
// at the folder.
Result<void> check_row_count(std::size_t rows)
{
    if (rows == 0)
        return fail("The table has no rows to fill.");
    if (rows > kMaxSeriesRows)
        return fail("The table has ", rows, " rows. A series can make at most ", kMaxSeriesRows,
                    " files; split the file.");
    return ok();
}

// The set holds lowercased names, so "Bill.pdf" and "bill.pdf" clash within a series even on a
// disk that tells them apart. The disk is asked for the name as spelled, and only when the set
// does not already hold it.
bool is_name_free(const std::filesystem::path& folder, std::string_view name, const UsedNames& used)
{
    return !used.contains(unicode_lowercase(name)) && !entry_exists(folder / std::string(name));
}

// Every refusal returns before the name is recorded, so a failed row takes no name away from later
// rows.
PlannedFile plan_row_file_name(std::string_view pattern, const PlaceholderValues& row,
                               const std::filesystem::path& folder, UsedNames& used)
{
    const std::string filled = fill_placeholders(pattern, row);
    const std::string name(trimmed(filled));
    if (name.empty() || name == "." || name == "..")
        return row_error("The file name is empty for this row.");
    if (!is_usable_file_name(name))
        return row_error("The file name for this row has a character a file name can't have.");
    // Counts UTF-8 bytes, not characters, before a suffix such as "-2" is added.
    if (name.size() > kMaxPlannedNameBytes)
        return row_error("The file name for this row is too long.");
    // A name the row has no entry for leaves its placeholder in the filled pattern, which is
    // caught here. A value that itself reads like a placeholder is refused too.
    if (contains_placeholders(name))
        return row_error("The file name for this row has an empty value.");
    std::optional<std::string> chosen;
    if (is_name_free(folder, name, used)) {
        chosen = name;
    } else {
        // With "bill.pdf" on disk and "bill-2.pdf" given to an earlier row, the loop tries 2, then
        // settles on "bill-3.pdf". An absent or empty extension adds no dot.
        const FileNameParts parts = split_file_extension(name);
        for (unsigned suffix = 2; suffix <= kLastPlanSuffix && !chosen; ++suffix) {
            std::string candidate = str_cat(parts.stem, "-", suffix);
            if (parts.extension && !parts.extension->empty())
                candidate += str_cat(".", *parts.extension);
            if (is_name_free(folder, candidate, used))
                chosen = std::move(candidate);
        }
    }
    if (!chosen)
        return row_error("No free file name was found for this row.");
    // Nothing is written while planning, so the disk can't show this name as taken; without the
    // insert, two rows with the same name would be given the same file. Lowercased to match the
    // lookup in is_name_free.
    used.insert(unicode_lowercase(*chosen));
    // Compared before the move below empties `chosen`. The comparison is with the trimmed name, so
    // trimming alone does not count as renaming.
    const bool renamed = *chosen != name;
    return {std::move(*chosen), renamed, std::nullopt};
}

Result<std::vector<PlannedFile>> plan_filled_documents(std::string_view directory, std::string_view pattern,
                                                       const std::vector<PlaceholderValues>& rows, Runtime& runtime)
{
    OSTREL_TRY_VOID(check_row_count(rows.size()));
    const std::filesystem::path folder = OSTREL_TRY(validate_output_folder(directory));
    return join_blocking(runtime, "plan_filled_documents", [&] {
        UsedNames used;
        std::vector<PlannedFile> planned;
        planned.reserve(rows.size());
        // Rows go in table order through one shared set, so the first row with a name keeps it and
        // later ones get the suffixes.
        for (const PlaceholderValues& row : rows)
            planned.push_back(plan_row_file_name(pattern, row, folder, used));
        return planned;
    });
}

Result<SeriesResult> generate_filled_documents(const SeriesRequest& request, WriteGuard& guard, Runtime& runtime)
{
    OSTREL_TRY_VOID(check_row_count(request.rows.size()));
    if (request.source_text.size() > kMaxSourceBytes)
        return fail(Error(std::string(kSourceTooLarge)));
    // Rows, names and targets are paired by index alone, so the loop below depends on equal
    // counts.
    if (request.filenames.size() != request.rows.size())
        return fail("The file names do not match the rows.");
    const std::filesystem::path folder = OSTREL_TRY(validate_output_folder(request.directory));
    std::vector<std::string> names;
    std::vector<std::filesystem::path> targets;
    for (const std::string& sent : request.filenames) {
        // The validated name, not the one sent, forms the target and appears in the results.
        names.push_back(OSTREL_TRY(validate_output_file_name(sent)));
        targets.push_back(folder / names.back());
    }
    // All targets are checked together before the first write, so a forbidden one stops the series
    // with nothing written instead of halfway through.
    OSTREL_TRY_VOID(guard.check_write_allowed(targets));
    return join_blocking(runtime, "generate_filled_documents", [&] {
        // The source is scanned once for all rows.
        const PreparedSource source(request.source_text);
        SeriesResult result;
        for (std::size_t row_idx = 0; row_idx < request.rows.size(); ++row_idx) {
            // Reports the row by its zero-based index. It holds references to the loop's
            // variables, so it is made anew for each row.
            const auto failed = [&](std::string error) {
                result.failed.push_back({row_idx, names[row_idx], std::move(error)});
            };
            auto text = source.compose(request.rows[row_idx]);
            if (!text) {
                failed(text.error().message());
                continue;
            }
            // Measured on the composed text, since the values can make a small source large;
            // exactly kMaxFilledBytes still passes.
            if (text->size() > kMaxFilledBytes) {
                failed(std::string(kFilledTooLarge));
                continue;
            }
            // No other name is tried here: an error fails only this row, and files already written
            // for earlier rows stay.
            if (auto written = create_new_file(targets[row_idx], *text); !written) {
                failed(written.error().message());
                continue;
            }
            result.created.push_back(created_file(targets[row_idx], names[row_idx]));
        }
        return result;
    });
}

} // namespace ostrel::placeholders
