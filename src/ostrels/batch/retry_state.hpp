#pragma once

// The retry token of a batch run: what a result with failed sections carries so that only those
// sections can be run again later, merged with the answers already kept. The page keeps it with
// the result and sends it back unchanged as `retryState`; it reads `failed`, `preserved` and
// `ostrel_id` and ignores the rest.
//
// The token comes back from outside, so it is signed (retry_token_mac.hpp): its last member `mac`
// is an HMAC over the other members as this system wrote them. Members the page adds (such as
// `context`) are ignored by the decoder and not covered by the signature.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::batch {

// A section that succeeded, with its answer as the model gave it.
struct PreservedSection {
    std::uint32_t index = 0;
    std::vector<std::string> heading_path;
    std::string raw;

    bool operator==(const PreservedSection&) const = default;
};

// What fixed a Playbook Check run.
struct PlaybookRetry {
    std::string path; // the playbook file the run used
    std::string hash; // "sha256:" and 64 lowercase hexadecimal digits, as the run loaded it
    std::uint64_t group_size = 0; // positions in the run plan's largest group

    bool operator==(const PlaybookRetry&) const = default;
};

struct BatchRetryState {
    std::string ostrel_id;
    std::string content_hash; // compute_content_hash of the document text the run was given
    std::uint32_t chunk_target = 0;
    std::optional<std::string> shared_head;
    std::vector<std::uint32_t> failed; // in the order the merge listed them
    std::vector<PreservedSection> preserved;
    std::optional<std::uint32_t> token_ratio_permille;
    std::optional<PlaybookRetry> playbook;
    // Lowercase hexadecimal HMAC-SHA256 of the members above; none on a token not yet signed.
    std::optional<std::string> mac;

    bool operator==(const BatchRetryState&) const = default;
};

// The token as a JSON object, members in the order above; absent optional members are left out.
nlohmann::ordered_json to_json(const BatchRetryState& state);

// Reads a token sent back by the page: members by name in any order, other names ignored, null
// for an optional member read as absent. A missing required member, a member given twice, a wrong
// type or a number out of range fails with the JSON reader's text ("missing field `failed`",
// "duplicate field `failed`", "invalid type: ...", "invalid value: integer `-1`, expected u32"),
// which the dispatcher refuses as the argument `retryState`.
Result<BatchRetryState> decode_json(const nlohmann::ordered_json& value, std::type_identity<BatchRetryState>);

} // namespace ostrel::batch
