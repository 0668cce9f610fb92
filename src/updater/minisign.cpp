#include "updater/minisign.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "util/base64.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The lines of `text` without their line ends ("\n" or "\r\n"); a last empty line is dropped.
std::vector<std::string> text_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The outer Base64 of a key or signature setting, as text lines.
Result<std::vector<std::string>> decoded_lines(std::string_view base64_file, std::string_view what)
{
    std::string trimmed(base64_file);
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
        trimmed.pop_back();
    auto text = decode_base64_strict(trimmed);
    if (!text)
        return fail(what, " is not Base64 text: ", text.error().message());
    return text_lines(*text);
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& into, const std::string& from, std::size_t offset)
{
    std::memcpy(into.data(), from.data() + offset, N);
}

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool ed25519_verifies(const MinisignKey& key, const std::uint8_t* signature, const std::uint8_t* message, std::size_t length)
{
    std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.public_key.data(), key.public_key.size()));
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature, 64, message, length) == 1;
}

// The file's bytes, or for the pre-hashed form their BLAKE2b-512 digest, read in pieces.
Result<std::string> signed_message(const std::filesystem::path& file, bool prehashed)
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail("The downloaded update could not be read: ", os_error_text(errno));
    std::unique_ptr<EVP_MD_CTX, MdContextDeleter> digest(EVP_MD_CTX_new());
    if (prehashed && (!digest || EVP_DigestInit_ex(digest.get(), EVP_blake2b512(), nullptr) != 1))
        return fail("The update's signature could not be checked: BLAKE2b-512 is not available.");
    std::string message;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("The downloaded update could not be read: ", os_error_text(errno));
        if (got == 0)
            break;
        if (prehashed)
            EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(got));
        else
            message.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (!prehashed)
        return message;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.get(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

} // namespace

Result<MinisignKey> parse_minisign_key(std::string_view base64_file)
{
    auto lines = OSTREL_TRY(decoded_lines(base64_file, "The update public key"));
    if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
        return fail("The update public key is not a minisign public-key file (a comment line and a key line).");
    auto raw = decode_base64_strict(lines[1]);
    if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed")
        return fail("The update public key's key line is not an Ed25519 minisign key.");
    MinisignKey key;
    copy_bytes(key.key_id, *raw, 2);
    copy_bytes(key.public_key, *raw, 10);
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view base64_file)
{
    auto lines = OSTREL_TRY(decoded_lines(base64_file, "The update's signature"));
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return fail("The update's signature is not a minisign signature file.");
    auto raw = decode_base64_strict(lines[1]);
    if (!raw || raw->size() != 74 || (raw->substr(0, 2) != "Ed" && raw->substr(0, 2) != "ED"))
        return fail("The update's signature line is not an Ed25519 minisign signature.");
    auto global = decode_base64_strict(lines[3]);
    if (!global || global->size() != 64)
        return fail("The update's signature has no valid global signature line.");
    MinisignSignature signature;
    signature.prehashed = raw->substr(0, 2) == "ED";
    copy_bytes(signature.key_id, *raw, 2);
    copy_bytes(signature.signature, *raw, 10);
    signature.trusted_comment = lines[2].substr(kTrusted.size());
    copy_bytes(signature.global_signature, *global, 0);
    return signature;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
        text += kDigits[*byte >> 4];
        text += kDigits[*byte & 15];
    }
    return text;
}

Result<void> verify_minisign_file(const std::filesystem::path& file, const MinisignKey& key,
                                  const MinisignSignature& signature)
{
    if (signature.key_id != key.key_id)
        return fail("The update's signature was made with another key (", key_id_text(signature.key_id),
                    ") than the one this program trusts (", key_id_text(key.key_id), ").");
    auto message = OSTREL_TRY(signed_message(file, signature.prehashed));
    if (!ed25519_verifies(key, signature.signature.data(), reinterpret_cast<const std::uint8_t*>(message.data()),
                          message.size()))
        return fail("The update's signature does not match the downloaded file.");
    std::string global_message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    global_message += signature.trusted_comment;
    if (!ed25519_verifies(key, signature.global_signature.data(),
                          reinterpret_cast<const std::uint8_t*>(global_message.data()), global_message.size()))
        return fail("The update's signature has a trusted comment that its global signature does not cover.");
    return ok();
}

} // namespace ostrel::updater
