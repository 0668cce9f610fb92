#pragma once

// The secret store: the few secrets of the system (the model hub token `hf_token`, the sign-in
// session `supabase_session`), kept in the system keychain when one answered at start-up, with the
// fallback file `secrets.db` always open beside it.
//
// Lifecycle: made once by `init_secret_store` at start-up and shared as the service `secrets` until
// the process ends. Whether a keychain is used is decided then and never revisited: a keychain that
// starts later is used after a restart. The store keeps no secret in memory; every read goes to
// the keychain or the file. It has no mutable state of its own, so any thread may use it; the
// compound operations below are not atomic as a whole (of two concurrent writers of one key the
// last successful write wins).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secrets/secret_backend.hpp"

namespace ostrel {

class SecretStore {
public:
    // `fallback` is required; `keychain` may be null (no usable keychain).
    SecretStore(std::unique_ptr<SecretBackend> fallback, std::unique_ptr<SecretBackend> keychain);

    SecretBackend& fallback() const { return *m_fallback; }
    SecretBackend* keychain() const { return m_keychain.get(); }

private:
    std::unique_ptr<SecretBackend> m_fallback;
    std::unique_ptr<SecretBackend> m_keychain;
};

// Where the fallback file lives: `<config dir>/ostrel/secrets.db`, its sealing key
// `secrets.key` beside it.
std::filesystem::path secret_file_path(const std::filesystem::path& config_dir);

// Opens the fallback file below `config_dir`: makes the folder `ostrel` (0700, owner checked),
// loads or creates the sealing key and opens `secrets.db` (0600). Fails with the file system's
// error for the folder or the key, with "Failed to open secrets database: <path>" when the file
// cannot be opened, or with SQLite's message when its table cannot be made.
Result<std::unique_ptr<SecretBackend>> open_secret_file(const std::filesystem::path& config_dir);

// The store of this run: probes the keychain for `keychain_service` (warning "System keychain
// unavailable: ..." when none answers, info "Using system keychain for secrets" otherwise), then
// opens the fallback file, which is required even with a keychain. `config_dir` failing gives
// "Could not determine config directory".
Result<std::shared_ptr<SecretStore>> init_secret_store(const Result<std::filesystem::path>& config_dir,
                                                       std::string_view keychain_service);
Result<std::shared_ptr<SecretStore>> init_secret_store(const Result<std::filesystem::path>& config_dir);

// The key of the sign-in session, which is never written to the fallback file.
inline constexpr std::string_view kSessionSecretKey = "supabase_session";

// Stores `value` under `key`: in the keychain when there is one and it takes it; otherwise in the
// file, except the session, which then fails with "keychain unavailable; critical secret not
// persisted" and is stored nowhere. Warnings name the key, never the value.
Result<void> store_secret(const SecretStore& store, std::string_view key, std::string_view value);

// The value of `key`: the keychain's when it has one (a keychain error is passed over), else the
// file's outcome unchanged (value, none, or its error).
Result<std::optional<std::string>> read_secret(const SecretStore& store, std::string_view key);

// Every stored key that can be enumerated (the keychain's, which are none, then the file's), each
// once, ascending by bytes. Never fails: a source that fails adds nothing.
std::vector<std::string> list_secret_keys(const SecretStore& store);

// Copies every secret of the file into the keychain and gives how many were copied; the file
// keeps them. 0 without a keychain. Fails only when the file cannot list its keys; a key that
// cannot be read or written is skipped. Logs "Migrated <n> secrets to keychain".
Result<std::size_t> migrate_fallback_secrets(const SecretStore& store);

// Whether `key` is stored anywhere: the keychain first (its error is passed on), then the file.
Result<bool> has_secret_anywhere(const SecretStore& store, std::string_view key);

// Removes `key` from the keychain (its failure ignored) and from the file (its failure passed on),
// so a key copied by a migration goes from both.
Result<void> delete_secret_everywhere(const SecretStore& store, std::string_view key);

} // namespace ostrel
