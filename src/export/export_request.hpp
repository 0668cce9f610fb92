#pragma once

// What the page sends with an export: the Markdown, the title, the metadata switch, the reading
// font's key and, for the PDF export, the pictures the text refers to.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "export/export_images.hpp"
#include "util/result.hpp"

namespace ostrel::exporting {

// The arguments of `export_to_pdf` (`content`, `title`, `includeMetadata`, `fontFamily`,
// `images`); `export_to_html` sends the same without `images`.
struct ExportRequest {
    std::string content;
    std::string title;
    bool include_metadata = false;
    std::optional<std::string> font_family; // absent and null alike
    // Absent, null and an empty list alike: no pictures.
    std::vector<ExportImage> images;
};

} // namespace ostrel::exporting
