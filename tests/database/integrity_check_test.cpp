// When an open checks the file's integrity: after an abnormal end, an upgrade, a change by another
// program, a failed check; not after a normal end of this program. A check in the background
// records what it finds, and a damage it found fails the next open.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/integrity_check.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The time of the last recorded check, "" when none is recorded.
std::string last_check(const fs::path& file)
{
    auto record = read_integrity_record(file);
    return record ? record->checked_at : "";
}

// Opens and closes the database; gives whether that open checked the file.
bool open_checks(const fs::path& file)
{
    const std::string before = last_check(file);
    auto db = open_or_die(file);
    EXPECT_TRUE(db);
    return last_check(file) != before;
}

// Points an index at another column than the one its entries were built from.
void damage(const fs::path& file)
{
    auto raw = open_raw(file);
    exec(*raw, "PRAGMA writable_schema = ON;"
               "UPDATE sqlite_master SET sql = 'CREATE INDEX probe_a ON probe(b)' WHERE name = 'probe_a';");
}

class IntegrityCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        exec(*db, "CREATE TABLE probe (a TEXT, b TEXT); CREATE INDEX probe_a ON probe(a);"
                  "INSERT INTO probe VALUES ('1', 'x'), ('2', 'y');");
    }

    TempDir dir;
    fs::path file = dir / "ostrel.db";
};

TEST_F(IntegrityCheckTest, ANewDatabaseIsCheckedAndANormalEndIsTrustedAfter)
{
    auto record = read_integrity_record(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->result, "ok");
    EXPECT_TRUE(record->left_as) << "the close recorded how it left the file";
    EXPECT_FALSE(open_checks(file));
    EXPECT_FALSE(open_checks(file));
    // No session mark is left behind by a normal end.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".session-")));
}

TEST_F(IntegrityCheckTest, AnAbnormalEndIsFollowedByACheck)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto db = open_database(file);
        ::raise(SIGKILL);
        ::_exit(db ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(open_checks(file));
    // The check found the file sound, so the killed session's mark went with it.
    EXPECT_FALSE(open_checks(file));
}

TEST_F(IntegrityCheckTest, ASessionStillOpenVouchesForTheFileItHolds)
{
    auto db = open_or_die(file);
    ASSERT_TRUE(db);
    exec(*db, "INSERT INTO probe VALUES ('3', 'z')");
    EXPECT_FALSE(open_checks(file)) << "a second process's open while the first runs";
}

TEST_F(IntegrityCheckTest, AnotherProgramsWriteOrAnotherBuildIsFollowedByACheck)
{
    {
        auto raw = open_raw(file);
        exec(*raw, "INSERT INTO probe VALUES ('3', 'z')");
    }
    EXPECT_TRUE(open_checks(file)) << "written by another program";
    EXPECT_FALSE(open_checks(file));

    auto record = read_integrity_record(file);
    ASSERT_TRUE(record);
    std::string text;
    {
        std::ifstream in(file.native() + ".integrity");
        std::getline(in, text);
    }
    const std::string program = "\"program\":\"" + record->program + "\"";
    ASSERT_NE(text.find(program), std::string::npos);
    text.replace(text.find(program), program.size(), "\"program\":\"0.0.1\"");
    std::ofstream(file.native() + ".integrity") << text;
    EXPECT_TRUE(open_checks(file)) << "checked last by another build";

    std::ofstream(file.native() + ".integrity") << "{ torn";
    EXPECT_TRUE(open_checks(file)) << "a record that cannot be read";
}

TEST_F(IntegrityCheckTest, ADamageTheBackgroundCheckFindsFailsTheNextOpen)
{
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        // Damaged while this session holds the file: the open trusted the last check.
        damage(file);
        const std::string before = last_check(file);
        db->check_integrity_later(std::chrono::milliseconds(0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (last_check(file) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto record = read_integrity_record(file);
        ASSERT_TRUE(record);
        EXPECT_THAT(record->result, HasSubstr("probe_a"));
    }
    auto db = open_database(file);
    ASSERT_FALSE(db);
    EXPECT_THAT(db.error().message(), StartsWith("Database corrupted: "));
}

TEST_F(IntegrityCheckTest, ClosingTheDatabaseStopsAWaitingBackgroundCheck)
{
    const std::string before = last_check(file);
    const auto started = std::chrono::steady_clock::now();
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        db->check_integrity_later(std::chrono::hours(1));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(last_check(file), before);
}

} // namespace
} // namespace ostrel::testing
