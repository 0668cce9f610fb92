// A writer killed in the middle of a transaction leaves the last committed state readable.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// Runs in the forked child: commits one row, then opens a transaction large enough to spill its
// pages into the write-ahead log, reports that it is there, and waits to be killed.
[[noreturn]] void write_until_killed(const std::filesystem::path& file, int ready_fd)
{
    auto db = open_database(file);
    if (!db)
        _exit(20);
    auto connection = (*db)->lock();
    if (!connection->execute_batch("INSERT INTO settings (key, value) VALUES ('committed', 'yes')"))
        _exit(21);
    // A tiny page cache makes SQLite write uncommitted pages to the log before the commit.
    if (!connection->execute_batch("PRAGMA cache_size = 8; BEGIN IMMEDIATE;"))
        _exit(22);
    auto insert = connection->prepare("INSERT INTO settings (key, value) VALUES (?1, ?2)");
    if (!insert)
        _exit(23);
    const std::string filler(1024, 'u');
    for (int row_idx = 0; row_idx < 4000; ++row_idx) {
        if (!insert->bind(1, "uncommitted-" + std::to_string(row_idx)) || !insert->bind(2, filler) || !insert->execute())
            _exit(24);
    }
    char ready = 'r';
    if (write(ready_fd, &ready, 1) != 1)
        _exit(25);
    while (true)
        pause();
}

TEST(Crash, AWriterKilledMidTransactionLeavesTheLastCommitReadable)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        exec(*db, "INSERT INTO settings (key, value) VALUES ('before', 'yes')");
    }

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        write_until_killed(file, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    pollfd ready{.fd = pipe_fds[0], .events = POLLIN, .revents = 0};
    int polled = poll(&ready, 1, 30000);
    char byte = 0;
    bool child_ready = polled == 1 && read(pipe_fds[0], &byte, 1) == 1;
    close(pipe_fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(child_ready) << "the child did not reach its open transaction (exit "
                             << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_GT(std::filesystem::file_size(dir / "ostrel.db-wal"), 1024U * 1024U)
        << "the uncommitted pages reached the log";

    auto db = open_or_die(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(column(*db, "SELECT key FROM settings WHERE key IN ('before', 'committed') ORDER BY key"),
              (std::vector<std::string>{"before", "committed"}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM settings WHERE key LIKE 'uncommitted-%'"), 0);
    EXPECT_EQ(column(*db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

} // namespace
} // namespace ostrel::testing
