/*
 * Makes an Ed25519 key and builds minisign files from it in memory. The random key id made with
 * the key goes into both the public key and the signature lines, which lets a reader match them.
 * Each file has an inner Base64 line for the binary fields, and the whole text is then encoded
 * once more.
 */
#include "fakes/minisign_test_signer.hpp"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ostrel::fakes {

namespace {

std::string base64(std::string_view bytes)
{
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte that the resize drops. A
    // 42-byte key line needs 57 bytes here and ends as 56 characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string blake2b512(std::string_view message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest, &length, EVP_blake2b512(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace

struct MinisignTestSigner::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

MinisignTestSigner::MinisignTestSigner() : m_key(std::make_unique<Key>())
{
    // Each step runs only if the one before it succeeded, and the context is freed before the
    // result is judged, so a failure does not leak it.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    bool made = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &m_key->pkey) == 1;
    EVP_PKEY_CTX_free(context);
    if (!made || RAND_bytes(m_key_id.data(), static_cast<int>(m_key_id.size())) != 1)
        throw std::runtime_error("the test signer could not make an Ed25519 key");
}

// Defaulted here because unique_ptr needs the complete Key type to delete it.
MinisignTestSigner::~MinisignTestSigner() = default;

std::string MinisignTestSigner::public_key() const
{
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(m_key->pkey, raw, &length);
    // The line is 2 bytes of tag, 8 of key id and 32 of key.
    std::string line = "Ed";
    line.append(reinterpret_cast<const char*>(m_key_id.data()), m_key_id.size());
    line.append(reinterpret_cast<const char*>(raw), length);
    return base64("untrusted comment: minisign public key of a test\n" + base64(line) + "\n");
}

std::string MinisignTestSigner::raw_sign(std::string_view message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // No digest is named because Ed25519 does its own hashing and signs the message in one call.
    bool signed_ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pkey) == 1 &&
                     EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                                    reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!signed_ok)
        throw std::runtime_error("the test signer could not sign");
    return signature;
}

std::string MinisignTestSigner::sign(std::string_view message, bool prehashed, std::string_view trusted_comment) const
{
    // The tag must agree with what was signed: "ED" for the digest, "Ed" for the message itself.
    const std::string signature = prehashed ? raw_sign(blake2b512(message)) : raw_sign(message);
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(m_key_id.data()), m_key_id.size());
    line += signature;
    // The second signature covers the first one's 64 raw bytes followed by the comment text,
    // without its "trusted comment: " label. A changed comment therefore fails verification even
    // when the message is intact.
    const std::string global = raw_sign(signature + std::string(trusted_comment));
    return base64(std::string("untrusted comment: signature from a test key\n") + base64(line) + "\ntrusted comment: " +
                  std::string(trusted_comment) + "\n" + base64(global) + "\n");
}

} // namespace ostrel::fakes
