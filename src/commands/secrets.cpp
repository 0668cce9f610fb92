/*
 * Gives the page limited access to the secret store. Where a command takes a key,
 * is_page_secret_key decides whether the page may use it before the store is read or changed, and
 * list_secrets applies the same test to what it returns. A missing secret is answered with null,
 * whereas a failed read is an error.
 */
#include "commands/secrets.hpp"

#include "secrets/page_secret_access.hpp"
#include "secrets/secret_store.hpp"

namespace ostrel {

namespace {

// The key argument, refused unless the page may touch it (before the store is asked anything).
Result<std::string> page_secret_key(CommandCall& call)
{
    // The handlers that need nothing but a key share this step, so they refuse with the same text.
    auto key = OSTREL_TRY(call.arg<std::string>("key"));
    if (!is_page_secret_key(key))
        return fail(kSecretNotAccessible);
    return key;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

} // namespace

void bind_secrets_commands(CommandHandlers& handlers)
{
    handlers.bind("has_secret", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto key = OSTREL_TRY(page_secret_key(call));
        return OSTREL_TRY(has_secret_anywhere(*secrets, key));
    });

    handlers.bind("set_secret", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto key = OSTREL_TRY(call.arg<std::string>("key"));
        auto value = OSTREL_TRY(call.arg<std::string>("value"));
        // Both arguments are read before this test, so a missing value is reported ahead of a
        // refused key. The test still has to come before store_secret.
        if (!is_page_secret_key(key))
            return fail(kSecretNotAccessible);
        OSTREL_TRY_VOID(store_secret(*secrets, key, value));
        return nullptr;
    });

    handlers.bind("delete_secret", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto key = OSTREL_TRY(page_secret_key(call));
        OSTREL_TRY_VOID(delete_secret_everywhere(*secrets, key));
        return nullptr;
    });

    handlers.bind("get_secret_masked", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto key = OSTREL_TRY(page_secret_key(call));
        auto value = OSTREL_TRY(read_secret(*secrets, key));
        // Just the masked form leaves this handler; null means that nothing is stored under the
        // key.
        return value ? nlohmann::ordered_json(mask_secret(*value)) : nlohmann::ordered_json(nullptr);
    });

    handlers.bind("list_secrets", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        auto listed = nlohmann::ordered_json::array();
        // Keys outside the page's reach are dropped silently, so the page gets a shorter list and
        // no error.
        for (const auto& key : list_secret_keys(*secrets))
            if (is_page_secret_key(key))
                listed.push_back(key);
        return listed;
    });

    handlers.bind("get_auth_session", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        // The key is fixed here and not taken from the page, so there is no key argument to test.
        return optional_text(OSTREL_TRY(read_secret(*secrets, kSessionSecretKey)));
    });

    handlers.bind("migrate_secrets_to_keychain", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto secrets = OSTREL_TRY(call.require<SecretStore>("secrets"));
        return OSTREL_TRY(migrate_fallback_secrets(*secrets));
    });
}

} // namespace ostrel
