#pragma once

// What an import answers: the converted Markdown, a ready front-matter block for the new
// document, the staged pictures' import id, the warnings, and a free name beside the source.

#include <optional>
#include <string>
#include <vector>

namespace ostrel::convert {

struct ImportPreview {
    std::string title;
    std::string content;
    std::string frontmatter;
    std::string source_format;
    std::string source_path;
    std::vector<std::string> warnings;
    std::string document_id;
    std::string suggested_target_path;
    std::optional<std::string> import_id; // none when nothing was staged
};

} // namespace ostrel::convert
