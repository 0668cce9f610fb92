// Database::joined_transaction on a real database file: writes of callers waiting at the same
// time share one transaction, each caller gets its own outcome, and a failing caller undoes only
// what it wrote.

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// Inserts a row of the table `notes`; the note "refused" fails after its insert.
Result<std::string> insert_note(Connection& connection, const std::string& name)
{
    auto statement = OSTREL_TRY(connection.prepare("INSERT INTO notes (name) VALUES (?1)"));
    OSTREL_TRY_VOID(statement.bind(1, name));
    OSTREL_TRY(statement.execute());
    if (name == "refused")
        return fail("refused: ", name);
    return "written " + name;
}

TEST(JoinedTransaction, CallersWaitingTogetherShareOneCommitAndKeepTheirOwnOutcomes)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    exec(*db, "CREATE TABLE notes (name TEXT NOT NULL UNIQUE)");
    const std::uint64_t batches_before = db->joined_batches();

    // The first caller to come leads a batch of itself alone and waits for the lock the test holds;
    // the others wait for a batch meanwhile, and the next one takes them all.
    const std::vector<std::string> names{"first", "a", "b", "refused", "c", "a"};
    std::vector<std::optional<Result<std::string>>> outcomes(names.size());
    std::vector<std::thread> callers;
    {
        auto held = db->lock();
        for (std::size_t index = 0; index < names.size(); ++index)
            callers.emplace_back([&, index] {
                outcomes[index] = db->joined_transaction([&](Connection& c) { return insert_note(c, names[index]); });
            });
        while (db->joined_waiting() != names.size() - 1)
            std::this_thread::yield();
    }
    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ(db->joined_batches() - batches_before, 2u);
    for (std::size_t index = 0; index < names.size(); ++index)
        ASSERT_TRUE(outcomes[index]) << index;
    EXPECT_EQ(outcomes[0]->value(), "written first");
    EXPECT_EQ(outcomes[4]->value(), "written c");
    EXPECT_EQ(outcomes[3]->error().message(), "refused: refused");
    // Of the two callers writing "a", one wrote it; the other met the unique name.
    const bool first_a = outcomes[1]->has_value();
    EXPECT_NE(first_a, outcomes[5]->has_value());
    const std::string& duplicate = (first_a ? *outcomes[5] : *outcomes[1]).error().message();
    EXPECT_NE(duplicate.find("UNIQUE"), std::string::npos) << duplicate;
    EXPECT_EQ(column(*db, "SELECT name FROM notes ORDER BY name"),
              (std::vector<std::string>{"a", "b", "c", "first"}));
    // Nothing was left open.
    EXPECT_FALSE(db->lock()->in_transaction());
}

// Wherever a failing write stands in its batch (the first one of a batch runs without a savepoint
// of its own), it undoes only what it wrote and the writes around it stay.
TEST(JoinedTransaction, AFailingWriteUndoesOnlyItsOwnRowsWhereverItStandsInTheBatch)
{
    const std::vector<std::vector<std::string>> batches{
        {"refused", "a", "b"}, {"refused", "refused", "c"}, {"a", "refused", "b"}, {"a", "b", "refused"}, {"refused"},
    };
    for (const auto& names : batches) {
        TempDir dir;
        auto db = open_or_die(dir / "ostrel.db");
        ASSERT_TRUE(db);
        exec(*db, "CREATE TABLE notes (name TEXT NOT NULL)");
        const std::uint64_t batches_before = db->joined_batches();
        // A first caller leads a batch of its own, whose write waits until the others have come one
        // at a time: the next batch takes them in this order.
        std::vector<std::optional<Result<std::string>>> outcomes(names.size());
        std::optional<Result<std::string>> leader;
        std::atomic<bool> leading = false;
        std::atomic<bool> released = false;
        std::vector<std::thread> callers;
        callers.emplace_back([&] {
            leader = db->joined_transaction([&](Connection& c) {
                leading = true;
                while (!released)
                    std::this_thread::yield();
                return insert_note(c, "lead");
            });
        });
        while (!leading)
            std::this_thread::yield();
        for (std::size_t index = 0; index < names.size(); ++index) {
            callers.emplace_back([&, index] {
                outcomes[index] = db->joined_transaction([&](Connection& c) { return insert_note(c, names[index]); });
            });
            while (db->joined_waiting() != index + 1)
                std::this_thread::yield();
        }
        released = true;
        for (auto& caller : callers)
            caller.join();

        ASSERT_TRUE(leader && *leader);
        std::vector<std::string> kept{"lead"};
        for (std::size_t index = 0; index < names.size(); ++index) {
            ASSERT_TRUE(outcomes[index]);
            EXPECT_EQ(outcomes[index]->has_value(), names[index] != "refused") << index;
            if (names[index] != "refused")
                kept.push_back(names[index]);
        }
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(column(*db, "SELECT name FROM notes ORDER BY name"), kept) << names.front();
        EXPECT_EQ(db->joined_batches() - batches_before, 2u);
        EXPECT_FALSE(db->lock()->in_transaction());
    }
}

TEST(JoinedTransaction, AFailedCommitFailsEveryCallerOfItsBatch)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    // The check is deferred to the commit, so the commit itself fails.
    exec(*db, "PRAGMA foreign_keys = ON;"
              "CREATE TABLE owners (id INTEGER PRIMARY KEY);"
              "CREATE TABLE pets (owner INTEGER REFERENCES owners(id) DEFERRABLE INITIALLY DEFERRED)");
    auto outcome = db->joined_transaction([](Connection& connection) -> Result<int> {
        OSTREL_TRY_VOID(connection.execute_batch("INSERT INTO pets (owner) VALUES (7)"));
        return 1;
    });
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().message().find("FOREIGN KEY"), std::string::npos) << outcome.error().message();
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM pets"), 0);
    EXPECT_FALSE(db->lock()->in_transaction());
}

} // namespace
} // namespace ostrel::testing
