/*
 * Turns an import preview into a JSON object whose keys keep the order in which they are assigned.
 */
#include "convert/import/import_preview.hpp"

namespace ostrel::convert {

nlohmann::ordered_json to_json(const ImportPreview& preview)
{
    nlohmann::ordered_json answer;
    answer["title"] = preview.title;
    answer["content"] = preview.content;
    answer["frontmatter"] = preview.frontmatter;
    answer["source_format"] = preview.source_format;
    answer["source_path"] = preview.source_path;
    answer["warnings"] = preview.warnings;
    answer["document_id"] = preview.document_id;
    answer["suggested_target_path"] = preview.suggested_target_path;
    // The key is written even when there is no id, with JSON null as its value.
    answer["import_id"] = preview.import_id ? nlohmann::ordered_json(*preview.import_id) : nlohmann::ordered_json();
    return answer;
}

} // namespace ostrel::convert
