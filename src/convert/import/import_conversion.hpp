#pragma once

// The blocking body of an import: conversion, front matter with the Layer 0 guess, and the
// staging of the pictures. Runs on one blocking-pool thread per import.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "convert/conversion_result.hpp"
#include "convert/import/import_preview.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// A converter in place of the dispatch (convert_file_to_markdown); tests inject slow ones.
using MarkdownConverter = std::function<Result<ConversionResult>(const std::filesystem::path&, const CancelFlag&)>;

struct ImportConversionInput {
    std::filesystem::path source;
    std::filesystem::path app_data_dir;
    std::string suggested_target_path;
    CancelFlag cancel;
    // The import ids drafts still refer to, spared by pruning; absent when they could not be read
    // (then nothing is pruned).
    std::optional<std::set<std::string>> keep_ids;
    MarkdownConverter converter; // empty: the dispatch
};

// The converter's failure, or a front matter that cannot be rendered, is the body's failure,
// unchanged. A staging failure is not: it adds the warning "<n> image(s) could not be prepared
// for saving and will be missing" and leaves `import_id` null.
Result<ImportPreview> run_import_conversion(const ImportConversionInput& input);

// The same after the conversion: the front matter, Layer 0 and the staging of `result`, converted
// elsewhere (in a conversion child).
Result<ImportPreview> finish_import_conversion(const ImportConversionInput& input, ConversionResult result);

} // namespace ostrel::convert
