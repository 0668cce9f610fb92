/*
 * Checks three pieces of the program's start-up: the registry that holds one shared service per
 * type, the list of shell plugins for a distribution channel, and the vector functions added to
 * SQLite. Registry services are keyed by their C++ type, so a lookup needs no name, and an earlier
 * registration cannot be replaced. The optional lookup answers null for a missing type, while the
 * mandatory one ends the process. The vector registration works for the whole process and has to
 * come before a connection is opened.
 */
#include <gtest/gtest.h>

#include "app/shell_context.hpp"
#include "database/vector_extension.hpp"
#include "shell/service_registry.hpp"

#include <sqlite3.h>

namespace ostrel {
namespace {

struct Counter {
    int value = 0;
};

TEST(ServiceRegistryTest, FirstValueOfATypeWins)
{
    ServiceRegistry registry;
    EXPECT_EQ(registry.try_get<Counter>(), nullptr);
    EXPECT_TRUE(registry.manage(std::make_shared<Counter>(Counter{1})));
    // The refused value is dropped and the caller learns of it from the return value alone; the
    // lookup below still gives 1.
    EXPECT_FALSE(registry.manage(std::make_shared<Counter>(Counter{2})));
    EXPECT_EQ(registry.get<Counter>().value, 1);
    EXPECT_TRUE(registry.manage(std::make_shared<int>(5)));
    EXPECT_EQ(*registry.try_get<int>(), 5);
}

TEST(ServiceRegistryTest, MandatoryLookupOfAMissingTypeIsFatal)
{
    ServiceRegistry registry;
    // The statement runs in a child process, so its end does not stop the test run; the text is
    // matched against what the child wrote to standard error.
    EXPECT_DEATH(registry.get<Counter>(), "never registered");
}

TEST(ShellPluginsTest, UpdaterOnlyForDirectInstallsAndWindowStateLast)
{
    EXPECT_EQ(shell_plugins(DistributionChannel::Direct),
              (std::vector<std::string>{"single-instance", "dialog", "deep-link", "shell-open", "clipboard", "process",
                                        "updater", "window-state"}));
    EXPECT_EQ(shell_plugins(DistributionChannel::MicrosoftStore),
              (std::vector<std::string>{"single-instance", "dialog", "deep-link", "shell-open", "clipboard", "process",
                                        "window-state"}));
}

// After registration every connection, opened by anyone in the process, has the vector functions.
TEST(VectorExtensionTest, EveryLaterConnectionAnswersVecVersion)
{
    ASSERT_TRUE(register_vector_extension());
    ASSERT_TRUE(register_vector_extension()) << "a second registration is harmless";
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &connection), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // SQLite resolves function names while preparing, so this call already fails if the extension
    // did not reach the connection.
    ASSERT_EQ(sqlite3_prepare_v2(connection, "SELECT vec_version()", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // The text belongs to the statement and must be read before it is finalized.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "v0.1.6");
    sqlite3_finalize(statement);
    sqlite3_close(connection);
}

} // namespace
} // namespace ostrel
