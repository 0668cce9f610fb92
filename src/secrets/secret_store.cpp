/*
 * Joins an optional keychain and a required fallback file into one set of secret operations. Setup
 * carries on without a keychain but fails without the file. Storing and reading try the keychain
 * first and then turn to the file, except that storing never puts the sign-in session there.
 * Listing merges both places, and deletion addresses both.
 */
#include "secrets/secret_store.hpp"

#include <algorithm>

#include "secrets/keychain_backend.hpp"
#include "secrets/private_files.hpp"
#include "secrets/secrets_log.hpp"
#include "secrets/sqlite_secret_backend.hpp"

namespace ostrel {

SecretStore::SecretStore(std::unique_ptr<SecretBackend> fallback, std::unique_ptr<SecretBackend> keychain)
    : m_fallback(std::move(fallback)), m_keychain(std::move(keychain))
{
}

std::filesystem::path secret_file_path(const std::filesystem::path& config_dir)
{
    return config_dir / "ostrel" / "secrets.db";
}

Result<std::unique_ptr<SecretBackend>> open_secret_file(const std::filesystem::path& config_dir)
{
    auto database_file = secret_file_path(config_dir);
    // The folder comes first because the key file and the database are created inside it; the key
    // is loaded next because the backend takes it over on opening.
    OSTREL_TRY_VOID(ensure_private_folder(database_file.parent_path()));
    auto key = OSTREL_TRY(SealingKey::load_or_create(database_file.parent_path() / "secrets.key"));
    return std::unique_ptr<SecretBackend>(OSTREL_TRY(SqliteSecretBackend::open(database_file, std::move(key))));
}

Result<std::shared_ptr<SecretStore>> init_secret_store(const Result<std::filesystem::path>& config_dir,
                                                       std::string_view keychain_service)
{
    // Stays null when the connection fails; the functions below test for that before using the
    // keychain.
    std::unique_ptr<SecretBackend> keychain;
    if (auto made = create_keychain_backend(keychain_service); made) {
        secrets_logger()->info("Using system keychain for secrets");
        keychain = std::move(*made);
    } else {
        secrets_logger()->warn("System keychain unavailable: {}", made.error().message());
    }
    // A working keychain does not make up for a missing config directory, since the store needs
    // its fallback.
    if (!config_dir)
        return fail("Could not determine config directory");
    auto fallback = OSTREL_TRY(open_secret_file(*config_dir));
    return std::make_shared<SecretStore>(std::move(fallback), std::move(keychain));
}

Result<std::shared_ptr<SecretStore>> init_secret_store(const Result<std::filesystem::path>& config_dir)
{
    return init_secret_store(config_dir, kKeychainServiceName);
}

Result<void> store_secret(const SecretStore& store, std::string_view key, std::string_view value)
{
    if (auto* keychain = store.keychain()) {
        if (keychain->set(key, value))
            return ok();
        secrets_logger()->warn("Failed to store in keychain, using fallback");
    }
    // Reached both without a keychain and after a failed keychain write; the session key stops
    // here in either case.
    if (key == kSessionSecretKey) {
        secrets_logger()->warn("{} is not saved: the sign-in session stays unsaved until the system keychain works again",
                               key);
        return fail("keychain unavailable; critical secret not persisted");
    }
    secrets_logger()->warn("{} goes to the fallback secret file", key);
    return store.fallback().set(key, value);
}

Result<std::optional<std::string>> read_secret(const SecretStore& store, std::string_view key)
{
    if (auto* keychain = store.keychain()) {
        // An error and a missing key are treated alike: both go on to the file, whose result is
        // then the answer.
        auto value = keychain->get(key);
        if (value && *value)
            return std::move(*value);
    }
    return store.fallback().get(key);
}

std::vector<std::string> list_secret_keys(const SecretStore& store)
{
    std::vector<std::string> keys;
    // A place that fails to list contributes no keys, and the other's are still returned. Keys
    // found in both appear once.
    if (auto* keychain = store.keychain())
        if (auto listed = keychain->list_keys())
            keys = std::move(*listed);
    if (auto listed = store.fallback().list_keys())
        for (auto& key : *listed)
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(std::move(key));
    std::stable_sort(keys.begin(), keys.end());
    return keys;
}

Result<std::size_t> migrate_fallback_secrets(const SecretStore& store)
{
    auto* keychain = store.keychain();
    if (!keychain)
        return std::size_t{0};
    // Failing to list the file ends the migration, but a single value that cannot be read or
    // stored is skipped, so the count may be lower than the number of keys. The file keeps its
    // rows, and a second run copies them again.
    auto keys = OSTREL_TRY(store.fallback().list_keys());
    std::size_t copied = 0;
    for (const auto& key : keys) {
        auto value = store.fallback().get(key);
        if (!value || !*value)
            continue;
        if (keychain->set(key, **value))
            ++copied;
    }
    secrets_logger()->info("Migrated {} secrets to keychain", copied);
    return copied;
}

Result<bool> has_secret_anywhere(const SecretStore& store, std::string_view key)
{
    // Unlike in read_secret, a keychain error is returned at once and the file is not asked.
    if (auto* keychain = store.keychain())
        if (OSTREL_TRY(keychain->has(key)))
            return true;
    return store.fallback().has(key);
}

Result<void> delete_secret_everywhere(const SecretStore& store, std::string_view key)
{
    // A keychain failure is only logged, so the file's copy is removed regardless and the result
    // is that of the file alone.
    if (auto* keychain = store.keychain())
        if (auto removed = keychain->remove(key); !removed)
            secrets_logger()->warn("Could not delete {} from the keychain: {}", key, removed.error().message());
    return store.fallback().remove(key);
}

} // namespace ostrel
