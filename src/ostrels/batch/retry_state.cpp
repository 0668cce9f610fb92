#include "ostrels/batch/retry_state.hpp"

#include <string_view>

#include "util/decode_messages.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::batch {
namespace {

using Json = nlohmann::ordered_json;

template <class Item, class Read>
Result<std::vector<Item>> read_list(const Json& value, Read&& read)
{
    if (!value.is_array())
        return fail(json::mismatch(value, decode::kSequence));
    std::vector<Item> items;
    items.reserve(value.size());
    for (const Json& item : value)
        items.push_back(OSTREL_TRY(read(item)));
    return items;
}

Result<std::vector<std::string>> read_strings(const Json& value)
{
    return read_list<std::string>(value, json::read_string<Json>);
}

Result<PreservedSection> read_preserved_section(const Json& value)
{
    constexpr std::string_view fields[] = {"index", "heading_path", "raw"};
    auto reader = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct PreservedSection", fields));
    PreservedSection section;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: section.index = OSTREL_TRY(json::read_u32(member->value)); break;
        case 1: section.heading_path = OSTREL_TRY(read_strings(member->value)); break;
        case 2: section.raw = OSTREL_TRY(json::read_string(member->value)); break;
        }
    }
    for (std::size_t field_idx = 0; field_idx < std::size(fields); ++field_idx)
        OSTREL_TRY_VOID(reader.require(field_idx));
    return section;
}

Result<PlaybookRetry> read_playbook_retry(const Json& value)
{
    constexpr std::string_view fields[] = {"path", "hash", "group_size"};
    auto reader = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct PlaybookRetry", fields));
    PlaybookRetry playbook;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: playbook.path = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: playbook.hash = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: playbook.group_size = OSTREL_TRY(json::read_u64(member->value)); break;
        }
    }
    for (std::size_t field_idx = 0; field_idx < std::size(fields); ++field_idx)
        OSTREL_TRY_VOID(reader.require(field_idx));
    return playbook;
}

} // namespace

Json to_json(const BatchRetryState& state)
{
    Json out = Json::object();
    out["ostrel_id"] = state.ostrel_id;
    out["content_hash"] = state.content_hash;
    out["chunk_target"] = state.chunk_target;
    if (state.shared_head)
        out["shared_head"] = *state.shared_head;
    out["failed"] = state.failed;
    Json preserved = Json::array();
    for (const PreservedSection& section : state.preserved) {
        Json entry = Json::object();
        entry["index"] = section.index;
        entry["heading_path"] = section.heading_path;
        entry["raw"] = section.raw;
        preserved.push_back(std::move(entry));
    }
    out["preserved"] = std::move(preserved);
    if (state.token_ratio_permille)
        out["token_ratio_permille"] = *state.token_ratio_permille;
    if (state.playbook) {
        Json playbook = Json::object();
        playbook["path"] = state.playbook->path;
        playbook["hash"] = state.playbook->hash;
        playbook["group_size"] = state.playbook->group_size;
        out["playbook"] = std::move(playbook);
    }
    if (state.mac)
        out["mac"] = *state.mac;
    return out;
}

Result<BatchRetryState> decode_json(const Json& value, std::type_identity<BatchRetryState>)
{
    constexpr std::string_view fields[] = {"ostrel_id", "content_hash", "chunk_target", "shared_head", "failed",
                                           "preserved", "token_ratio_permille", "playbook", "mac"};
    auto reader = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct BatchRetryState", fields));
    BatchRetryState state;
    while (auto member = OSTREL_TRY(reader.next())) {
        const Json& item = member->value;
        switch (member->index) {
        case 0: state.ostrel_id = OSTREL_TRY(json::read_string(item)); break;
        case 1: state.content_hash = OSTREL_TRY(json::read_string(item)); break;
        case 2: state.chunk_target = OSTREL_TRY(json::read_u32(item)); break;
        case 3: state.shared_head = OSTREL_TRY(json::read_optional(&item, json::read_string<Json>)); break;
        case 4: state.failed = OSTREL_TRY(read_list<std::uint32_t>(item, json::read_u32<Json>)); break;
        case 5: state.preserved = OSTREL_TRY(read_list<PreservedSection>(item, read_preserved_section)); break;
        case 6: state.token_ratio_permille = OSTREL_TRY(json::read_optional(&item, json::read_u32<Json>)); break;
        case 7: state.playbook = OSTREL_TRY(json::read_optional(&item, read_playbook_retry)); break;
        case 8: state.mac = OSTREL_TRY(json::read_optional(&item, json::read_string<Json>)); break;
        }
    }
    for (std::size_t required : {0, 1, 2, 4, 5})
        OSTREL_TRY_VOID(reader.require(required));
    return state;
}

} // namespace ostrel::batch
