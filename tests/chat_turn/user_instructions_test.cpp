// The user's standing instructions from the settings table of a real database file.

#include <gtest/gtest.h>

#include "chat_turn/user_instructions.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::chat_turn {
namespace {

TEST(UserInstructions, AreTheTrimmedSettingOrNothing)
{
    ::ostrel::testing::TempDir home;
    (void)register_vector_extension();
    auto db = open_database(home / "ostrel.db");
    ASSERT_TRUE(db) << db.error().message();
    auto store = [&](const std::string& sql) {
        auto connection = (*db)->lock();
        ASSERT_TRUE(connection->execute_batch(sql));
    };

    EXPECT_EQ(read_user_instructions(nullptr), std::nullopt);
    EXPECT_EQ(read_user_instructions(db->get()), std::nullopt) << "no row";

    struct Case {
        const char* stored;
        std::optional<std::string> instructions;
    };
    const Case cases[] = {
        {"'  Answer in British English.\n'", "Answer in British English."},
        {"' \t\n '", std::nullopt},
        {"''", std::nullopt},
    };
    for (const auto& each : cases) {
        store(std::string("INSERT INTO settings (key, value) VALUES ('user_instructions', ") + each.stored +
              ") ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        EXPECT_EQ(read_user_instructions(db->get()), each.instructions) << each.stored;
    }

    ::ostrel::testing::LogCapture log;
    store("DROP TABLE settings");
    EXPECT_EQ(read_user_instructions(db->get()), std::nullopt);
    EXPECT_TRUE(log.contains("[Chat] Failed to read user instructions setting: no such table: settings"));
}

} // namespace
} // namespace ostrel::chat_turn
