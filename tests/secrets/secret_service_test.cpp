// The system keychain for real: the Secret Service of the session (gnome-keyring under the ctest
// wrapper with_secret_service.sh, which starts a private session bus and an unlocked keyring).
// Without a Secret Service these tests skip; inside the wrapper (OSTREL_REQUIRE_SECRET_SERVICE=1)
// a missing one is a failure. Items are kept under a service name of this test run, and removed.

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "commands/secrets.hpp"
#include "secrets/dispatch_harness.hpp"
#include "secrets/keychain_backend.hpp"
#include "secrets/secret_store.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::DispatchHarness;
using testing::LogCapture;
using testing::TempDir;

std::string test_service_name() { return str_cat("com.ostrel.app.test.", ::getpid()); }

// The keychain, or the reason there is none (the caller skips or fails).
Result<std::unique_ptr<KeychainBackend>> connect_keychain() { return create_keychain_backend(test_service_name()); }

#define OSTREL_NEED_SECRET_SERVICE(keychain)                                                                 \
    do {                                                                                                     \
        if (!(keychain)) {                                                                                   \
            const char* required = std::getenv("OSTREL_REQUIRE_SECRET_SERVICE");                             \
            if (required && std::string(required) == "1")                                                    \
                FAIL() << "no Secret Service inside the wrapper: " << (keychain).error().message();         \
            GTEST_SKIP() << "no Secret Service answers: " << (keychain).error().message();                   \
        }                                                                                                    \
    } while (0)

class SecretServiceKeychain : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (keychain)
            for (const auto& key : keys_used)
                (void)keychain->remove(key);
    }

    std::unique_ptr<KeychainBackend> keychain;
    std::vector<std::string> keys_used{"hf_token", "supabase_session", "k1", "k2"};
};

TEST_F(SecretServiceKeychain, StoresReadsAndRemovesItems)
{
    auto connected = connect_keychain();
    OSTREL_NEED_SECRET_SERVICE(connected);
    keychain = std::move(*connected);

    EXPECT_EQ(keychain->get("k1").value(), std::nullopt);
    EXPECT_EQ(keychain->has("k1").value(), false);
    ASSERT_TRUE(keychain->set("k1", "first"));
    ASSERT_TRUE(keychain->set("k1", "second")); // replaces, no second item
    EXPECT_EQ(keychain->get("k1").value(), std::optional<std::string>("second"));
    // Any text: empty, non-ASCII, a NUL inside, and far longer than other platforms' keychains take.
    for (std::string value : {std::string(), std::string("ünïcødé ✓"), std::string("a\0b", 3), std::string(20000, 's')}) {
        ASSERT_TRUE(keychain->set("k2", value));
        EXPECT_EQ(keychain->get("k2").value(), std::optional<std::string>(value));
    }
    EXPECT_EQ(keychain->get("k1").value(), std::optional<std::string>("second")); // keys are apart
    EXPECT_TRUE(keychain->remove("k1"));
    EXPECT_TRUE(keychain->remove("k1")); // absent: success
    EXPECT_EQ(keychain->get("k1").value(), std::nullopt);
    EXPECT_EQ(keychain->list_keys().value(), std::vector<std::string>{}); // never enumerated
}

TEST_F(SecretServiceKeychain, ItemsOfAnotherServiceNameAreNotSeen)
{
    auto connected = connect_keychain();
    OSTREL_NEED_SECRET_SERVICE(connected);
    keychain = std::move(*connected);
    auto other = create_keychain_backend(test_service_name() + ".other");
    ASSERT_TRUE(other);
    ASSERT_TRUE(keychain->set("k1", "mine"));
    EXPECT_EQ((*other)->get("k1").value(), std::nullopt);
    EXPECT_TRUE((*other)->remove("k1"));
    EXPECT_EQ(keychain->get("k1").value(), std::optional<std::string>("mine"));
}

// The commands on the store as start-up makes it when the keychain answers.
class SecretServiceCommands : public SecretServiceKeychain {
protected:
    SecretServiceCommands()
    {
        ::setenv("OSTREL_LOG", "trace", 1);
        log::init_from_environment();
    }
};

TEST_F(SecretServiceCommands, TheKeychainComesFirst)
{
    auto probe = connect_keychain();
    OSTREL_NEED_SECRET_SERVICE(probe);
    keychain = std::move(*probe); // for the clean-up
    LogCapture logs;
    TempDir home;
    auto store = init_secret_store(Result<std::filesystem::path>(home.path()), test_service_name());
    ASSERT_TRUE(store) << store.error().message();
    ASSERT_NE((*store)->keychain(), nullptr);
    EXPECT_TRUE(logs.contains("Using system keychain for secrets"));
    DispatchHarness harness;
    harness.app.services().manage(*store);
    harness.bind(bind_secrets_commands);

    // A sign-in session of realistic size goes to the keychain, and never to the file.
    std::string session = R"({"access_token":")" + std::string(3000, 'T') + R"(","refresh_token":"r3fr3sh-Kq8"})";
    EXPECT_EQ(harness.answer("set_secret", {{"key", "supabase_session"}, {"value", session}}), nullptr);
    EXPECT_EQ(harness.answer("get_auth_session"), session);
    EXPECT_EQ((*store)->fallback().get("supabase_session").value(), std::nullopt);
    EXPECT_EQ(harness.answer("has_secret", {{"key", "supabase_session"}}), true);
    EXPECT_EQ(harness.answer("list_secrets"), nlohmann::json::array()); // keychain keys are not listed

    // An older session in the file loses to the keychain's.
    ASSERT_TRUE((*store)->fallback().set("supabase_session", "older-session-Jm3"));
    EXPECT_EQ(harness.answer("get_auth_session"), session);

    // Deleting clears both places.
    EXPECT_EQ(harness.answer("delete_secret", {{"key", "supabase_session"}}), nullptr);
    EXPECT_EQ(harness.answer("get_auth_session"), nullptr);
    EXPECT_EQ(keychain->get("supabase_session").value(), std::nullopt);

    // Migration copies the file's secrets into the keychain and leaves them in the file.
    ASSERT_TRUE((*store)->fallback().set("hf_token", "hf_MigratedToken-Pq2Lx"));
    EXPECT_EQ(harness.answer("migrate_secrets_to_keychain"), 1);
    EXPECT_EQ(harness.answer("migrate_secrets_to_keychain"), 1); // again: the same count
    EXPECT_TRUE(logs.contains("Migrated 1 secrets to keychain"));
    EXPECT_EQ(keychain->get("hf_token").value(), std::optional<std::string>("hf_MigratedToken-Pq2Lx"));
    EXPECT_EQ((*store)->fallback().get("hf_token").value(), std::optional<std::string>("hf_MigratedToken-Pq2Lx"));
    EXPECT_EQ(harness.answer("get_secret_masked", {{"key", "hf_token"}}), "hf_M...q2Lx");

    for (const auto& line : logs.lines())
        for (const auto& secret : {session.substr(0, 40), std::string("r3fr3sh-Kq8"), std::string("older-session-Jm3"),
                                         std::string("hf_MigratedToken-Pq2Lx")})
            EXPECT_EQ(line.find(secret), std::string::npos) << "a secret value was logged: " << line;
}

} // namespace
} // namespace ostrel
