#pragma once

// SHA-256 in the forms the system stores: 64 lowercase hexadecimal digits, and the content hash
// "sha256:" followed by them.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

inline constexpr std::string_view kContentHashPrefix = "sha256:";

// An incremental SHA-256 for data that comes in parts (a file read in blocks).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(std::string_view bytes);
    // The digest of everything given so far in hexadecimal; the object starts over after it.
    std::string finish_hex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// 64 lowercase hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// "sha256:" + sha256_hex(bytes).
std::string content_hash(std::string_view bytes);

// True for "sha256:" followed by exactly 64 lowercase hexadecimal digits.
bool is_content_hash(std::string_view text);

// The hexadecimal SHA-256 of a file's bytes, read in blocks. Fails with the system's error text.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

} // namespace ostrel
