#pragma once

// The key that signs the retry tokens of batch runs: 32 random bytes made once per installation
// and kept in "trust/retry-token.key" of the application data folder (mode 0600, a folder no
// page command may read or write). A token signed under it can be retried after a restart; a
// key that cannot be kept lives for this run only, so tokens then last as long as the run.

#include <filesystem>
#include <memory>

#include "ostrels/batch/retry_token_mac.hpp"

namespace ostrel::batch {

inline constexpr const char* kRetryTokenKeyFileName = "retry-token.key";

// <app_data>/trust/retry-token.key.
std::filesystem::path retry_token_key_path(const std::filesystem::path& app_data);

// The installation's key: read from its file, or made and written there exclusively (of two
// processes racing, both end with the one that was written first). A file of the wrong length is
// replaced: no token signed under it can be checked anyway. Never fails: when the file can be
// neither read nor written, a warning is logged and a key for this run only is made; when the
// system gives no random bytes, an existing key is still read, and otherwise the key is unusable.
std::shared_ptr<RetryTokenKey> open_retry_token_key(const std::filesystem::path& app_data);

} // namespace ostrel::batch
