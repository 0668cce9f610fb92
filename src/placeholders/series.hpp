#pragma once

// A series: one new Markdown document per table row, each filled with that row's values.
// Planning works out each row's file name from a pattern and makes it unique against the folder
// and the rows before it, writing nothing; generating writes one document per row under the names
// the page sends back, each created exclusively, so nothing is ever overwritten. A row that fails
// never stops the series.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "placeholders/new_file.hpp"
#include "placeholders/replace.hpp"
#include "util/result.hpp"

namespace ostrel {
class Runtime;
class WriteGuard;
} // namespace ostrel

namespace ostrel::placeholders {

inline constexpr std::size_t kMaxSeriesRows = 500;
inline constexpr std::size_t kMaxPlannedNameBytes = 247;
inline constexpr unsigned kLastPlanSuffix = 1500;

// One row's planned name; `filename` empty and `renamed` false when the row has an error.
struct PlannedFile {
    std::string filename;
    bool renamed = false;
    std::optional<std::string> error;
};

struct FailedFile {
    std::uint64_t row = 0; // position in the rows sent, from 0
    std::string filename;  // as sent, trimmed
    std::string error;
};

struct SeriesResult {
    std::vector<CreatedFile> created;
    std::vector<FailedFile> failed;
};

nlohmann::ordered_json to_json(const PlannedFile& file);
nlohmann::ordered_json to_json(const std::vector<PlannedFile>& files);
nlohmann::ordered_json to_json(const SeriesResult& result);

// The names given to earlier rows of one plan, lower-cased.
using UsedNames = std::unordered_set<std::string>;

// "The table has no rows to fill." for no rows, the table-limit message for more than 500.
Result<void> check_row_count(std::size_t rows);

// True when the name, lower-cased, is not in `used` and nothing of that name exists in the
// folder (any failure to read its metadata counts as free).
bool is_name_free(const std::filesystem::path& folder, std::string_view name, const UsedNames& used);

// The row's name: the pattern filled and trimmed, checked, and made free with "-2" to "-1500"
// before the extension ("playbook.md" counting as one). Adds the chosen name to `used`.
PlannedFile plan_row_file_name(std::string_view pattern, const PlaceholderValues& row,
                               const std::filesystem::path& folder, UsedNames& used);

// The plan of every row, in row order, on the blocking pool.
Result<std::vector<PlannedFile>> plan_filled_documents(std::string_view directory, std::string_view pattern,
                                                       const std::vector<PlaceholderValues>& rows, Runtime& runtime);

struct SeriesRequest {
    std::string source_text;
    std::vector<PlaceholderValues> rows;
    std::string directory;
    std::vector<std::string> filenames;
};

// Every check first (rows, source size, names matching rows, folder, each name, one write-guard
// check for all targets); then one blocking task writes the rows in order. Rows whose document
// cannot be composed or written are listed in `failed`; the others are written. Series files are
// not recorded as opened by the user.
Result<SeriesResult> generate_filled_documents(const SeriesRequest& request, WriteGuard& guard, Runtime& runtime);

} // namespace ostrel::placeholders
