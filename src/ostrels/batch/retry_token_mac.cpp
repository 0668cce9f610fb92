#include "ostrels/batch/retry_token_mac.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <span>
#include <string_view>

namespace ostrel::batch {
namespace {

// Binds the signature to this use of the key: a MAC made for anything else never passes here.
constexpr std::string_view kSignedPrefix = "ostrel batch retry token v1\n";

std::string to_hex(std::span<const unsigned char> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0f];
    }
    return out;
}

} // namespace

std::string retry_state_mac(const BatchRetryState& state, const RetryTokenKey& key)
{
    BatchRetryState unsigned_state = state;
    unsigned_state.mac.reset();
    // Text that is not UTF-8 is written with U+FFFD, as the page receives it.
    const std::string message = std::string(kSignedPrefix) +
        to_json(unsigned_state).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &digest_length);
    return to_hex(std::span<const unsigned char>(digest, digest_length));
}

void sign_retry_state(BatchRetryState& state, const RetryTokenKey& key)
{
    state.mac = retry_state_mac(state, key);
}

bool retry_state_signature_holds(const BatchRetryState& state, const RetryTokenKey& key)
{
    if (!key.usable || !state.mac)
        return false;
    const std::string expected = retry_state_mac(state, key);
    return state.mac->size() == expected.size() &&
           CRYPTO_memcmp(state.mac->data(), expected.data(), expected.size()) == 0;
}

} // namespace ostrel::batch
