/*
 * Wraps an OpenSSL digest context that update feeds and hex_digest reads through a copy, so
 * feeding can go on after a digest was taken.
 */
#include "downloads/sha256_stream.hpp"

#include <stdexcept>

#include <openssl/evp.h>

namespace ostrel::downloads {

// Owns the context; freeing a null one does nothing, so a failed allocation needs no special case.
struct Sha256Stream::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256Stream::Sha256Stream() : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    // Without a digest context nothing could be checked: that is an out-of-memory condition.
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

// Defaulted here because unique_ptr needs the complete State to destroy it. A moved-from stream
// holds no state and may only be assigned to or destroyed.
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view bytes)
{
    EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size());
}

std::string Sha256Stream::hex_digest() const
{
    // Finalising ends a context, so it is done on the copy.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy, m_state->context) != 1 || EVP_DigestFinal_ex(copy, digest, &length) != 1) {
        EVP_MD_CTX_free(copy);
        throw std::bad_alloc();
    }
    EVP_MD_CTX_free(copy);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xAF becomes "af".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

} // namespace ostrel::downloads
