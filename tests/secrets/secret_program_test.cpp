// The secret store as start-up makes it, through the whole program (`ostrel invoke`), on a machine
// without a session bus: one process stores, later ones read, and neither the program's output
// nor its log file ever holds the value.

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

// No keychain: the bus named here does not exist, and no display invites a bus to be launched.
const std::map<std::string, std::string> kNoKeychain = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                                                         {"DISPLAY", ""}};

TEST(SecretProgram, TheFallbackFileServesLaterRuns)
{
    TempDir home;
    const std::string token = "hf_ProgramSecretValue-7Rk2Qw9";
    auto stored = testing::invoke(home.path().string(), "set_secret", {{"key", "hf_token"}, {"value", token}}, kNoKeychain);
    ASSERT_EQ(stored.exit_code, 0) << stored.err;
    EXPECT_EQ(stored.out, "null\n");
    EXPECT_NE(stored.err.find("System keychain unavailable: "), std::string::npos) << stored.err;

    auto masked = testing::invoke(home.path().string(), "get_secret_masked", {{"key", "hf_token"}}, kNoKeychain);
    ASSERT_EQ(masked.exit_code, 0) << masked.err;
    EXPECT_EQ(masked.out, "\"hf_P...2Qw9\"\n");

    auto session = testing::invoke(home.path().string(), "set_secret",
                                   {{"key", "supabase_session"}, {"value", "{\"access_token\":\"sess-Vb8\"}"}}, kNoKeychain);
    EXPECT_EQ(session.exit_code, 1);
    EXPECT_NE(session.err.find("keychain unavailable; critical secret not persisted"), std::string::npos);

    auto listed = testing::invoke(home.path().string(), "list_secrets", nlohmann::json::object(), kNoKeychain);
    EXPECT_EQ(listed.out, "[\"hf_token\"]\n");

    auto log_file = testing::read_text(home / "data" / "ostrel.log");
    for (const auto& text : {stored.err, masked.err, session.err, listed.err, log_file}) {
        EXPECT_EQ(text.find(token), std::string::npos);
        EXPECT_EQ(text.find("sess-Vb8"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(home / "config" / "ostrel" / "secrets.db"));
}

} // namespace
} // namespace ostrel
