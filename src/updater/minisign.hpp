#pragma once

// Checking a file against a minisign signature with an Ed25519 public key, in both forms the tool
// writes: the signature of the file's bytes ("Ed") and of their BLAKE2b-512 digest ("ED", the
// pre-hashed form for big files). The key and the signature come as the update feed and the
// deployment carry them: Base64 of the two-line public-key file, Base64 of the four-line signature
// file. A signature counts only when its key id is the key's, the file's signature holds, and the
// global signature over the signature and its trusted comment holds too.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::updater {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = false; // "ED": the signature is over BLAKE2b-512 of the file
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment; // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// The key from Base64 of its file ("untrusted comment: ..." and the key line).
Result<MinisignKey> parse_minisign_key(std::string_view base64_file);

// The signature from Base64 of its file (comment, signature line, trusted comment, global signature).
Result<MinisignSignature> parse_minisign_signature(std::string_view base64_file);

// The key id as minisign prints it: 16 upper-case hexadecimal digits, last byte first.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

// Ok when `file` is what `signature` signs under `key`; otherwise an error naming the fault.
Result<void> verify_minisign_file(const std::filesystem::path& file, const MinisignKey& key,
                                  const MinisignSignature& signature);

} // namespace ostrel::updater
