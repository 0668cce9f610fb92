#include "filesystem/watch/file_change_payload.hpp"

#include "util/text.hpp"

namespace ostrel {

nlohmann::json build_file_change_payload(std::span<const SettledChange> batch)
{
    nlohmann::json payload = nlohmann::json::array();
    for (const SettledChange& change : batch) {
        // nlohmann::json keeps object keys sorted, which is the order this record is written in.
        nlohmann::json item = nlohmann::json::object();
        item["change_type"] = change_type_name(change.kind);
        if (change.document_id)
            item["document_id"] = *change.document_id;
        if (change.kind == FileChangeType::Moved)
            item["from"] = display_path(change.from);
        item["path"] = display_path(change.path);
        payload.push_back(std::move(item));
    }
    return payload;
}

} // namespace ostrel
