/*
 * Maps the retry token and its two nested records to and from JSON through field tables. Each
 * table serves both directions, so the writer and the reader cannot drift apart in names or in
 * which members may be absent. The nested tables are registered through RecordFields first, since
 * the token's own table refers to those record types.
 */
#include "ostrels/batch/retry_state.hpp"

#include <string_view>

#include "util/decode_messages.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::batch {
namespace {

using Json = nlohmann::ordered_json;

// The fields in the written order; a field that holds none is left out.
constexpr Field<PreservedSection, Json> kPreservedFields[] = {
    member<Json, &PreservedSection::index>("index", Presence::Required),
    member<Json, &PreservedSection::heading_path>("heading_path", Presence::Required),
    member<Json, &PreservedSection::raw>("raw", Presence::Required),
};

// All three are required once a playbook object is present, although the token may leave out the
// whole object.
constexpr Field<PlaybookRetry, Json> kPlaybookFields[] = {
    member<Json, &PlaybookRetry::path>("path", Presence::Required),
    member<Json, &PlaybookRetry::hash>("hash", Presence::Required),
    member<Json, &PlaybookRetry::group_size>("group_size", Presence::Required),
};

} // namespace
} // namespace ostrel::batch

namespace ostrel {

// The specialisations sit in the namespace of the primary template, as C++ requires, and must come
// before the first use that would instantiate it for these types.
template <>
struct RecordFields<batch::PreservedSection> {
    static constexpr std::string_view expected = "struct PreservedSection";
    template <class Value> static constexpr const auto& table() { return batch::kPreservedFields; }
};

template <>
struct RecordFields<batch::PlaybookRetry> {
    static constexpr std::string_view expected = "struct PlaybookRetry";
    template <class Value> static constexpr const auto& table() { return batch::kPlaybookFields; }
};

} // namespace ostrel

namespace ostrel::batch {
namespace {

// The order and names here are part of what is signed, since the HMAC is taken over the text
// to_json writes. Changing either makes the signatures of tokens already handed out stop matching.
constexpr Field<BatchRetryState, Json> kStateFields[] = {
    member<Json, &BatchRetryState::ostrel_id>("ostrel_id", Presence::Required),
    member<Json, &BatchRetryState::content_hash>("content_hash", Presence::Required),
    member<Json, &BatchRetryState::chunk_target>("chunk_target", Presence::Required),
    member<Json, &BatchRetryState::shared_head>("shared_head"),
    member<Json, &BatchRetryState::failed>("failed", Presence::Required),
    member<Json, &BatchRetryState::preserved>("preserved", Presence::Required),
    member<Json, &BatchRetryState::token_ratio_permille>("token_ratio_permille"),
    member<Json, &BatchRetryState::playbook>("playbook"),
    member<Json, &BatchRetryState::mac>("mac"),
};

} // namespace

Json to_json(const BatchRetryState& state) { return json::write_fields(state, kStateFields); }

// The unused tag argument selects the overload, because C++ cannot overload on the return type
// alone.
Result<BatchRetryState> decode_json(const Json& value, std::type_identity<BatchRetryState>)
{
    return json::read_record(value, "struct BatchRetryState", kStateFields);
}

} // namespace ostrel::batch
