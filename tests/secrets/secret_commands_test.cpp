// The seven secret commands through the dispatcher, on the fallback file of a TempDir (the store
// as start-up makes it when no keychain answers), and the store's rules for a keychain that
// fails. Every test also proves that no secret value reaches a log line.

#include <gtest/gtest.h>

#include "commands/secrets.hpp"
#include "secrets/dispatch_harness.hpp"
#include "secrets/secret_store.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::DispatchHarness;
using testing::LogCapture;
using testing::TempDir;

// The system keychain at its worst: every call fails. (A keychain that works is the Secret Service
// suite's, against a real one.)
class FailingKeychain final : public SecretBackend {
public:
    Result<std::optional<std::string>> get(std::string_view) override { return fail("Keychain error: locked"); }
    Result<void> set(std::string_view, std::string_view) override { return fail("Failed to set keychain password: locked"); }
    Result<void> remove(std::string_view) override { return fail("Failed to delete from keychain: locked"); }
    Result<std::vector<std::string>> list_keys() override { return fail("Keychain error: locked"); }
};

class SecretCommands : public ::testing::Test {
protected:
    // Every level is captured, debug lines of the dispatcher included.
    SecretCommands()
    {
        ::setenv("OSTREL_LOG", "trace", 1);
        log::init_from_environment();
    }

    // The store of this run: the fallback file, and `keychain` when given.
    void start(std::unique_ptr<SecretBackend> keychain = nullptr)
    {
        auto fallback = open_secret_file(home.path());
        ASSERT_TRUE(fallback) << fallback.error().message();
        store = std::make_shared<SecretStore>(std::move(*fallback), std::move(keychain));
        harness.app.services().manage(store);
        harness.bind(bind_secrets_commands);
    }

    // Checks, at the end of every test, that no value the test stored was ever logged.
    void TearDown() override
    {
        for (const auto& line : logs.lines())
            for (const auto& secret : secrets_used)
                EXPECT_EQ(line.find(secret), std::string::npos) << "a secret value was logged: " << line;
    }

    // A secret value the test uses; long and distinctive, so a log line holding it is found.
    std::string secret(const std::string& tag)
    {
        secrets_used.push_back("s3cr3t-" + tag + "-Zq9Xv7Lm2Wp4");
        return secrets_used.back();
    }

    LogCapture logs;
    TempDir home;
    std::shared_ptr<SecretStore> store;
    DispatchHarness harness;
    std::vector<std::string> secrets_used;
};

TEST_F(SecretCommands, TokenLifecycle)
{
    start();
    auto token = secret("hub");
    EXPECT_EQ(harness.answer("has_secret", {{"key", "hf_token"}}), false);
    EXPECT_EQ(harness.answer("get_secret_masked", {{"key", "hf_token"}}), nullptr);
    EXPECT_EQ(harness.answer("set_secret", {{"key", "hf_token"}, {"value", token}}), nullptr);
    EXPECT_EQ(harness.answer("has_secret", {{"key", "hf_token"}}), true);
    EXPECT_EQ(harness.answer("get_secret_masked", {{"key", "hf_token"}}), "s3cr...2Wp4");
    EXPECT_EQ(harness.answer("list_secrets"), nlohmann::json::array({"hf_token"}));
    EXPECT_EQ(store->fallback().get("hf_token").value(), std::optional<std::string>(token));
    EXPECT_EQ(harness.answer("delete_secret", {{"key", "hf_token"}}), nullptr);
    EXPECT_EQ(harness.answer("has_secret", {{"key", "hf_token"}}), false);
    EXPECT_EQ(harness.answer("list_secrets"), nlohmann::json::array());
    EXPECT_TRUE(logs.contains("hf_token goes to the fallback secret file"));
}

TEST_F(SecretCommands, OnlyTheTwoPageKeysAreReachable)
{
    start();
    ASSERT_TRUE(store->fallback().set("other_key", "x"));
    for (const char* key : {"HF_TOKEN", "hf_token ", "other_key", "", "supabase_Session"}) {
        EXPECT_EQ(harness.refusal("has_secret", {{"key", key}}), "This secret is not accessible from the app window.");
        EXPECT_EQ(harness.refusal("get_secret_masked", {{"key", key}}), "This secret is not accessible from the app window.");
        EXPECT_EQ(harness.refusal("delete_secret", {{"key", key}}), "This secret is not accessible from the app window.");
        EXPECT_EQ(harness.refusal("set_secret", {{"key", key}, {"value", ""}}),
                  "This secret is not accessible from the app window.");
    }
    // Nothing was stored or removed by the refused calls, and the file's other key stays hidden.
    EXPECT_EQ(store->fallback().list_keys().value(), std::vector<std::string>{"other_key"});
    EXPECT_EQ(harness.answer("list_secrets"), nlohmann::json::array());
    // A missing argument is the dispatcher's refusal, which names the key and the command.
    auto missing = harness.refusal("set_secret", {{"key", "hf_token"}});
    EXPECT_NE(missing.find("value"), std::string::npos) << missing;
    EXPECT_NE(missing.find("set_secret"), std::string::npos) << missing;
}

TEST_F(SecretCommands, MaskingHidesShortSecretsWhole)
{
    start();
    struct Case {
        std::string value;
        std::string masked;
    };
    const Case cases[] = {
        {"", ""},
        {"abcdefgh", "********"},
        {"abcdefghi", "*********"},         // nine characters: the first four and last four would be eight of them
        {"abcdefghijklmno", "***************"},
        {"abcdefghijklmnop", "abcd...mnop"}, // from sixteen on: four, "...", four
        {"ééééxxxxxxxxüüüü", "éééé...üüüü"},  // characters, not bytes
        {"ééééxxxxxxxüüüü", "***************"},
    };
    for (const auto& [value, masked] : cases) {
        ASSERT_TRUE(harness.answer("set_secret", {{"key", "hf_token"}, {"value", value}}).is_null());
        EXPECT_EQ(harness.answer("get_secret_masked", {{"key", "hf_token"}}), masked) << value;
    }
}

TEST_F(SecretCommands, TheSessionNeverGoesToTheFile)
{
    start();
    auto session = secret("session");
    EXPECT_EQ(harness.refusal("set_secret", {{"key", "supabase_session"}, {"value", session}}),
              "keychain unavailable; critical secret not persisted");
    EXPECT_EQ(store->fallback().list_keys().value(), std::vector<std::string>{});
    EXPECT_EQ(harness.answer("get_auth_session"), nullptr);
    EXPECT_EQ(harness.answer("migrate_secrets_to_keychain"), 0); // no keychain: nothing to migrate
    EXPECT_FALSE(logs.contains("Migrated"));
}

TEST_F(SecretCommands, AFailingKeychainIsAbsorbedByTheFile)
{
    start(std::make_unique<FailingKeychain>());
    auto token = secret("hub");
    auto session = secret("session");

    EXPECT_EQ(harness.answer("set_secret", {{"key", "hf_token"}, {"value", token}}), nullptr);
    EXPECT_TRUE(logs.contains("Failed to store in keychain, using fallback"));
    EXPECT_EQ(harness.refusal("set_secret", {{"key", "supabase_session"}, {"value", session}}),
              "keychain unavailable; critical secret not persisted");

    // Readers pass over the keychain's error to the file; the presence test reports it.
    EXPECT_EQ(harness.answer("get_secret_masked", {{"key", "hf_token"}}), "s3cr...2Wp4");
    EXPECT_EQ(harness.refusal("has_secret", {{"key", "hf_token"}}), "Keychain error: locked");
    EXPECT_EQ(harness.answer("list_secrets"), nlohmann::json::array({"hf_token"}));
    // Deleting clears the file even when the keychain refuses.
    EXPECT_EQ(harness.answer("delete_secret", {{"key", "hf_token"}}), nullptr);
    EXPECT_EQ(store->fallback().get("hf_token").value(), std::nullopt);

    // Migration skips what the keychain does not take and still counts.
    ASSERT_TRUE(store->fallback().set("hf_token", token));
    EXPECT_EQ(harness.answer("migrate_secrets_to_keychain"), 0);
    EXPECT_TRUE(logs.contains("Migrated 0 secrets to keychain"));
}

TEST_F(SecretCommands, AnUnreadableRowIsTheFilesError)
{
    start();
    ASSERT_TRUE(harness.answer("set_secret", {{"key", "hf_token"}, {"value", secret("hub")}}).is_null());
    // A later run whose sealing key was lost can no longer open the value.
    std::filesystem::remove(secret_file_path(home.path()).parent_path() / "secrets.key");
    auto fallback = open_secret_file(home.path());
    ASSERT_TRUE(fallback) << fallback.error().message();
    DispatchHarness later;
    later.app.services().manage(std::make_shared<SecretStore>(std::move(*fallback), nullptr));
    later.bind(bind_secrets_commands);
    EXPECT_EQ(later.refusal("get_secret_masked", {{"key", "hf_token"}}), "Failed to decode secret");
    EXPECT_EQ(later.refusal("has_secret", {{"key", "hf_token"}}), "Failed to decode secret");
    EXPECT_EQ(later.answer("get_auth_session"), nullptr); // the session has no row to fail on
    EXPECT_EQ(later.answer("list_secrets"), nlohmann::json::array({"hf_token"}));
    EXPECT_EQ(later.answer("delete_secret", {{"key", "hf_token"}}), nullptr);
    EXPECT_EQ(later.answer("list_secrets"), nlohmann::json::array());
}

} // namespace
} // namespace ostrel
