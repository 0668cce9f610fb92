/*
 * Finds or makes the key that signs retry tokens, and falls back to a key held in memory.
 * open_retry_token_key draws fresh random bytes first, then lets read_or_create prefer a good key
 * on disk over them. Only when that yields nothing does the fresh key itself go out, with
 * kept_on_disk still false.
 */
#include "ostrels/batch/retry_token_key.hpp"

#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "platform/secure_random.hpp"
#include "secrets/private_files.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"

namespace ostrel::batch {
namespace {

auto logger() { return log::get("ostrel_lib::trust::retry_token_key"); }

// Copies exactly the key's 32 bytes without looking at the length of the input, so callers must
// pass a string of that size. Both callers do: one compares the size first, the other built the
// string from a key.
std::shared_ptr<RetryTokenKey> kept_key(const std::string& bytes)
{
    auto key = std::make_shared<RetryTokenKey>();
    std::memcpy(key->bytes.data(), bytes.data(), key->bytes.size());
    key->usable = true;
    key->kept_on_disk = true;
    return key;
}

// The key on disk, made from `fresh` when there is none (and `fresh` is usable); none, with the
// reason in `error`, when it cannot be read or kept.
std::shared_ptr<RetryTokenKey> read_or_create(const std::filesystem::path& file, const RetryTokenKey& fresh,
                                              std::string& error)
{
    std::error_code folder_error;
    std::filesystem::create_directories(file.parent_path(), folder_error);
    if (folder_error) {
        error = file.parent_path().string() + ": " + os_error_text(folder_error);
        return nullptr;
    }
    // Two rounds: a damaged file is removed in the first and replaced in the second.
    for (int round = 0; round < 2; ++round) {
        auto existing = read_private_file(file);
        if (!existing) {
            error = existing.error().message();
            return nullptr;
        }
        // Tested before the fresh key is looked at, so an existing key is used even when no random
        // bytes could be had.
        if (*existing && (*existing)->size() == fresh.bytes.size())
            return kept_key(**existing);
        // Must stay ahead of the removal below: without a replacement to write, the file on disk
        // is left as it is.
        if (!fresh.usable) {
            error = "no random bytes for a new key";
            return nullptr;
        }
        if (*existing) {
            logger()->warn("[batch] {} does not hold a key of 32 bytes; making a new one (earlier retry tokens "
                           "can no longer be retried)",
                           file.string());
            ::unlink(file.c_str());
            continue;
        }
        const std::string bytes(reinterpret_cast<const char*>(fresh.bytes.data()), fresh.bytes.size());
        // Exclusive creation keeps a second process from overwriting a key the first may already
        // have signed with.
        auto created = create_private_file_exclusively(file, bytes);
        if (!created) {
            error = created.error().message();
            return nullptr;
        }
        if (*created)
            return kept_key(bytes);
        // Another process wrote its key first: read that one in the next round.
    }
    // Reached when neither round gave a key, for example when a damaged file was removed in the
    // first and another process created its own just before the second round's write.
    error = file.string() + ": the key file keeps changing";
    return nullptr;
}

} // namespace

std::filesystem::path retry_token_key_path(const std::filesystem::path& app_data)
{
    return app_data / "trust" / kRetryTokenKeyFileName;
}

std::shared_ptr<RetryTokenKey> open_retry_token_key(const std::filesystem::path& app_data)
{
    RetryTokenKey fresh;
    if (auto random = platform::fill_secure_random(fresh.bytes); random)
        fresh.usable = true;
    else
        logger()->error("[batch] no random bytes for the retry-token key: {}", random.error().message());

    std::string error;
    if (auto kept = read_or_create(retry_token_key_path(app_data), fresh, error))
        return kept;
    logger()->warn("[batch] the retry-token key cannot be kept ({}); retry tokens of this run cannot be retried "
                   "after a restart",
                   error);
    // The copy carries the usable flag as it stands, so without random bytes the caller still gets
    // an object, but one under which no signature is accepted.
    return std::make_shared<RetryTokenKey>(fresh);
}

} // namespace ostrel::batch
