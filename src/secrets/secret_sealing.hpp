#pragma once

// The protected form of a secret in the fallback file. A value is sealed with AES-256-GCM under a
// random key of this installation, kept in the private file `secrets.key` beside `secrets.db`, and
// written as the marker "sealed:v1:" followed by the standard Base64 of nonce (12 bytes),
// ciphertext and tag (16 bytes). The marker holds ":", which Base64 never does, so a sealed value
// can never be taken for the plain (Base64) form of older rows. The secret's key is bound into
// the seal as associated data: a sealed value copied to another key's row does not open.
//
// This stands in for the per-user protection the operating system gives elsewhere: the key file
// and the database are readable by their owner only (0600 in a 0700 folder), so another account
// reads neither, and a copy of `secrets.db` alone reveals nothing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

inline constexpr std::string_view kSealedMarker = "sealed:v1:";

class SealingKey {
public:
    static constexpr std::size_t kSize = 32;

    // The key of the file `key_file`, made (random, 0600, flushed before it appears) when the file
    // does not exist. Fails with the file system's error, or "<file> is not a valid secrets key"
    // when the file does not hold exactly one key.
    static Result<SealingKey> load_or_create(const std::filesystem::path& key_file);

    explicit SealingKey(const std::array<std::uint8_t, kSize>& bytes) : m_bytes(bytes) {}
    ~SealingKey();
    SealingKey(const SealingKey&) = default;
    SealingKey& operator=(const SealingKey&) = default;

    // The sealed text of `plaintext` stored under `secret_key`. Fails only when the random
    // generator or the cipher fails.
    Result<std::string> seal(std::string_view secret_key, std::string_view plaintext) const;

    // The plaintext of `sealed` (which begins with the marker) stored under `secret_key`, or none
    // when it is damaged, was sealed under another installation's key or under another secret key.
    std::optional<std::string> open(std::string_view secret_key, std::string_view sealed) const;

private:
    std::array<std::uint8_t, kSize> m_bytes;
};

inline bool is_sealed_form(std::string_view stored) { return stored.starts_with(kSealedMarker); }

} // namespace ostrel
