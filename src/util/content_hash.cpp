/*
 * Computes SHA-256 over text in memory or a file's blocks and writes it as hexadecimal, with or
 * without the content-hash prefix. The one-shot functions and the file reader all feed a Sha256
 * object and end with finish_hex, so they share one spelling of the digest.
 */
#include "util/content_hash.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// The low-level interface, not EVP: it needs no library set-up, while the first digest through EVP
// loads OpenSSL's configuration file and providers (about 2 ms), which every launch paid for the
// check of the legal documents before its first answer. The same assembly does the hashing.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "util/os_error.hpp"

namespace ostrel {

// Defined here so that the header does not need OpenSSL's types.
struct Sha256::State {
    SHA256_CTX context;
    State() { SHA256_Init(&context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
// The moved-from object has no state left; it must be assigned to before update or finish_hex is
// called on it again.
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) { SHA256_Update(&m_state->context, bytes.data(), bytes.size()); }

std::string Sha256::finish_hex()
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    constexpr unsigned int length = SHA256_DIGEST_LENGTH;
    SHA256_Final(digest, &m_state->context);
    // SHA256_Final ends the context's use, so it is set up again for the next digest.
    SHA256_Init(&m_state->context);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int byte_idx = 0; byte_idx < length; ++byte_idx) {
        // The high half comes first: the byte 0xA3 gives "a3".
        hex.push_back(kHex[digest[byte_idx] >> 4]);
        hex.push_back(kHex[digest[byte_idx] & 0x0F]);
    }
    return hex;
}

std::string sha256_hex(std::string_view bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finish_hex();
}

std::string content_hash(std::string_view bytes) { return std::string(kContentHashPrefix) + sha256_hex(bytes); }

bool is_content_hash(std::string_view text)
{
    // The size must be 7 + 64 = 71. Upper-case digits are refused below, since finish_hex does not
    // write them.
    if (text.size() != kContentHashPrefix.size() + 64 || !text.starts_with(kContentHashPrefix))
        return false;
    for (char c : text.substr(kContentHashPrefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(os_error(errno));
    Sha256 hash;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the read before any bytes arrived, so the same read is repeated
            // and the digest is unaffected.
            if (errno == EINTR)
                continue;
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return fail(os_error(error));
        }
        if (count == 0)
            break;
        hash.update(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
    ::close(fd);
    return hash.finish_hex();
}

} // namespace ostrel
