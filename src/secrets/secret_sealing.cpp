/*
 * Encrypts and decrypts single secret values with AES-256-GCM under a key that is read from a
 * file, or generated into it first. Sealing packs nonce, ciphertext and tag into one buffer and
 * encodes it behind the marker; opening takes the same layout apart and gives the plaintext only
 * when the tag verifies. Both sides build the associated data from the secret's key, so changing
 * that string or the layout makes stored values unopenable.
 */
#include "secrets/secret_sealing.hpp"

#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "util/base64.hpp"
#include "secrets/private_files.hpp"

namespace ostrel {

namespace {

constexpr std::size_t kNonceSize = 12;
// Nonce and tag together make 28 bytes, the packed size of an empty plaintext and the least that
// open() accepts.
constexpr std::size_t kTagSize = 16;

// Associated data: what the seal is for, so a value sealed for one key opens for no other.
std::string associated_data(std::string_view secret_key) { return str_cat("ostrel secret\n", secret_key); }

// Lets seal() and open() return early without leaking the context.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

} // namespace

// Copies of a key hold their own bytes, and each wipes them when it is destroyed.
SealingKey::~SealingKey() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }

Result<SealingKey> SealingKey::load_or_create(const std::filesystem::path& key_file)
{
    // The first pass reads the file or creates it; the second reads back what is on the disk, so
    // processes that race to create it end up with the same key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto existing = OSTREL_TRY(read_private_file(key_file));
        if (existing) {
            // A wrong size is an error and not a reason to generate a new key, which could not
            // open values sealed under the old one.
            if (existing->size() != kSize) {
                OPENSSL_cleanse(existing->data(), existing->size());
                return fail(key_file.string(), " is not a valid secrets key");
            }
            std::array<std::uint8_t, kSize> bytes{};
            std::copy(existing->begin(), existing->end(), bytes.begin());
            OPENSSL_cleanse(existing->data(), existing->size());
            SealingKey key(bytes);
            OPENSSL_cleanse(bytes.data(), bytes.size());
            return key;
        }
        std::string fresh(kSize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), static_cast<int>(kSize)) != 1)
            return fail("the random generator failed");
        auto created = create_private_file_exclusively(key_file, fresh);
        OPENSSL_cleanse(fresh.data(), fresh.size());
        // This tests for an error, not for the contained bool: false means that another process
        // made the file first, and the next pass reads it.
        if (!created)
            return fail(created.error());
        // Whether this process or another one made the file, the file is now the key: read it.
    }
    return fail(key_file.string(), " could not be created");
}

Result<std::string> SealingKey::seal(std::string_view secret_key, std::string_view plaintext) const
{
    // GCM needs a different nonce for each message under one key, so every call draws a new one;
    // equal plaintexts therefore seal to different texts.
    std::string nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<int>(kNonceSize)) != 1)
        return fail("the random generator failed");
    Cipher cipher(EVP_CIPHER_CTX_new());
    auto aad = associated_data(secret_key);
    std::string packed = nonce;
    // A 5-byte plaintext takes 12 + 5 + 16 = 33 bytes, with the ciphertext at offset 12 and the
    // tag at 17.
    packed.resize(kNonceSize + plaintext.size() + kTagSize);
    auto* out = reinterpret_cast<unsigned char*>(packed.data()) + kNonceSize;
    int length = 0;
    int final_length = 0;
    // The order matters: the nonce length is set before key and nonce, the associated data goes in
    // (with a null output) before the plaintext, and the tag exists only after the final step.
    bool sealed = cipher && EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                  EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, m_bytes.data(), bytes_of(nonce)) == 1 &&
                  EVP_EncryptUpdate(cipher.get(), nullptr, &length, bytes_of(aad), static_cast<int>(aad.size())) == 1 &&
                  EVP_EncryptUpdate(cipher.get(), out, &length, bytes_of(plaintext), static_cast<int>(plaintext.size())) == 1 &&
                  EVP_EncryptFinal_ex(cipher.get(), out + length, &final_length) == 1 &&
                  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plaintext.size()) == 1;
    if (!sealed) {
        OPENSSL_cleanse(packed.data(), packed.size());
        return fail("the cipher failed");
    }
    return str_cat(kSealedMarker, encode_base64(packed));
}

std::optional<std::string> SealingKey::open(std::string_view secret_key, std::string_view sealed) const
{
    if (!is_sealed_form(sealed))
        return std::nullopt;
    auto packed = decode_base64_strict(sealed.substr(kSealedMarker.size()));
    // Without this minimum, the unsigned subtraction for the ciphertext length below would wrap
    // around.
    if (!packed || packed->size() < kNonceSize + kTagSize)
        return std::nullopt;
    std::string_view nonce(packed->data(), kNonceSize);
    std::string_view ciphertext(packed->data() + kNonceSize, packed->size() - kNonceSize - kTagSize);
    std::string tag(packed->data() + packed->size() - kTagSize, kTagSize);
    auto aad = associated_data(secret_key);
    std::string plaintext(ciphertext.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plaintext.data());
    int length = 0;
    int final_length = 0;
    Cipher cipher(EVP_CIPHER_CTX_new());
    // The tag must be set before the final step, which verifies it. Until then the decrypted bytes
    // are unauthenticated, so a failure wipes them.
    bool opened = cipher && EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                  EVP_DecryptInit_ex(cipher.get(), nullptr, nullptr, m_bytes.data(), bytes_of(nonce)) == 1 &&
                  EVP_DecryptUpdate(cipher.get(), nullptr, &length, bytes_of(aad), static_cast<int>(aad.size())) == 1 &&
                  EVP_DecryptUpdate(cipher.get(), out, &length, bytes_of(ciphertext), static_cast<int>(ciphertext.size())) == 1 &&
                  EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                  EVP_DecryptFinal_ex(cipher.get(), out + length, &final_length) == 1;
    OPENSSL_cleanse(packed->data(), packed->size());
    if (!opened) {
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return std::nullopt;
    }
    return plaintext;
}

} // namespace ostrel
