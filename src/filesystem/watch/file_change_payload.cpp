/*
 * Turns a batch of settled changes into a JSON array, one object per change, with optional keys
 * set only when they apply.
 */
#include "filesystem/watch/file_change_payload.hpp"

#include "util/text.hpp"

namespace ostrel {

nlohmann::ordered_json build_file_change_payload(std::span<const SettledChange> batch)
{
    // Starting from an explicit array makes an empty batch come out as [] rather than null.
    nlohmann::ordered_json payload = nlohmann::ordered_json::array();
    for (const SettledChange& change : batch) {
        // The keys are inserted in the record's order, which is alphabetical.
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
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
