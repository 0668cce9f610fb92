#pragma once

// The signature of retry tokens. A token travels through the page and comes back as outside
// input, yet the retry takes its kept answers as model answers and its shared head as system
// text; so the run signs what it wrote, and the retry uses nothing of a token whose signature
// does not hold.
//
// The signature is an HMAC-SHA256, under the installation's retry-token key, of a fixed prefix
// followed by the token's compact JSON without `mac`, written again from the decoded record (so
// the order in which the page sends the members, members it adds, and null for an absent member
// change nothing).

#include <array>
#include <cstdint>
#include <string>

#include "ostrels/batch/retry_state.hpp"

namespace ostrel::batch {

// The installation's signing key, one shared service (kept on disk by retry_token_key.hpp).
struct RetryTokenKey {
    std::array<std::uint8_t, 32> bytes{};
    // False when no random bytes could be had for it: no signature under it is ever accepted.
    bool usable = false;
    // False when it could not be kept: tokens signed under it last only as long as this run.
    bool kept_on_disk = false;
};

// The lowercase hexadecimal HMAC of `state` as it would be written without `mac`.
std::string retry_state_mac(const BatchRetryState& state, const RetryTokenKey& key);

// Sets `state.mac`.
void sign_retry_state(BatchRetryState& state, const RetryTokenKey& key);

// Whether `state.mac` is the HMAC of the rest of `state` under a usable `key`, compared in
// constant time. False when it has none.
bool retry_state_signature_holds(const BatchRetryState& state, const RetryTokenKey& key);

} // namespace ostrel::batch
