#pragma once

// A minisign key pair made for one test run, and signatures in the tool's two forms, as the update
// feed carries them: Base64 of the public-key file and Base64 of the signature file. Test code only:
// the key never leaves the test that made it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::fakes {

class MinisignTestSigner {
public:
    // A fresh Ed25519 key with a random key id; throws std::runtime_error when OpenSSL cannot make one.
    MinisignTestSigner();
    ~MinisignTestSigner();
    MinisignTestSigner(const MinisignTestSigner&) = delete;
    MinisignTestSigner& operator=(const MinisignTestSigner&) = delete;

    // Base64 of "untrusted comment: ...\n<key line>\n".
    std::string public_key() const;
    // Base64 of the four-line signature file of `message`; `prehashed` signs its BLAKE2b-512 digest.
    std::string sign(std::string_view message, bool prehashed = true,
                     std::string_view trusted_comment = "timestamp:1700000000\tfile:update.zip") const;

private:
    std::string raw_sign(std::string_view message) const;

    struct Key;
    std::unique_ptr<Key> m_key;
    std::array<std::uint8_t, 8> m_key_id{};
};

} // namespace ostrel::fakes
