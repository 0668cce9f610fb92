#include "document_files/core/sync_change_rule.hpp"

#include "filesystem/scan/file_entry_build.hpp"

namespace ostrel::document_files {

std::string sync_content_hash(const std::filesystem::path& path) { return hash_file(path).value_or(std::string()); }

bool is_reported_changed(const std::optional<std::string>& stored_hash, std::string_view current_hash)
{
    return !stored_hash || *stored_hash != current_hash;
}

} // namespace ostrel::document_files
