// The memo of the last chunk sync of each document: which entry it keeps when syncs and other
// writers of the same or other documents interleave, as syncs sharing one commit do.

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "indexing/chunk_store/last_sync_memo.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::indexing {
namespace {

class LastSyncMemoTest : public ::testing::Test {
protected:
    LastSyncMemoTest() { m_db = ostrel::testing::open_or_die(m_home / "ostrel.db"); }

    LastSync entry(std::string digest) const
    {
        LastSync sync;
        sync.database = m_db.get();
        sync.text_digest = std::move(digest);
        return sync;
    }

    // What a sync does before it writes: forget the document's entry, then read the clock.
    static std::uint64_t begin_sync(LastSyncMemo& memo, std::string_view document)
    {
        memo.forget(document);
        return memo.now();
    }

    // The digest the memo holds for the document, or "none".
    std::string held(LastSyncMemo& memo, std::string_view document) const
    {
        const auto found = memo.find(*m_db, document);
        return found ? found->text_digest : "none";
    }

    ostrel::testing::TempDir m_home;
    std::shared_ptr<Database> m_db;
};

TEST_F(LastSyncMemoTest, AnEntryIsKeptUnlessItsDocumentWasForgottenAfterItsSyncReadTheClock)
{
    LastSyncMemo memo;
    // Syncs of two documents in one commit: both forget, both read the clock, both record after.
    const auto a_read = begin_sync(memo, "a");
    const auto b_read = begin_sync(memo, "b");
    memo.remember("b", entry("b1"), b_read);
    memo.remember("a", entry("a1"), a_read);
    EXPECT_EQ(held(memo, "a"), "a1");
    EXPECT_EQ(held(memo, "b"), "b1");

    // Two writers of one document: the earlier one's entry, recorded last, is not kept.
    const auto first_read = begin_sync(memo, "a");
    const auto second_read = begin_sync(memo, "a");
    memo.remember("a", entry("a3"), second_read);
    memo.remember("a", entry("a2"), first_read);
    EXPECT_EQ(held(memo, "a"), "a3");

    // A writer that only forgets (rows inserted by another statement) leaves no entry behind it.
    memo.forget("b");
    EXPECT_EQ(held(memo, "b"), "none");
    memo.remember("b", entry("b2"), b_read);
    EXPECT_EQ(held(memo, "b"), "none");
}

TEST_F(LastSyncMemoTest, ASyncThatReadTheClockBeforeTheForgettingsWereDroppedIsNotKept)
{
    LastSyncMemo memo(LastSyncMemo::kMaxEntries, 3);
    const auto a_read = begin_sync(memo, "a");
    // "a" is forgotten again, and then the memo of forgettings fills up and starts again.
    memo.forget("a");
    memo.forget("b");
    memo.forget("c");
    memo.forget("d");
    memo.remember("a", entry("a1"), a_read);
    EXPECT_EQ(held(memo, "a"), "none");
    // A sync that read the clock after that is kept.
    const auto d_read = memo.now();
    memo.remember("d", entry("d1"), d_read);
    EXPECT_EQ(held(memo, "d"), "d1");
}

TEST_F(LastSyncMemoTest, AnEntryIsOnlyFoundForTheDatabaseItsSyncWrote)
{
    LastSyncMemo memo;
    memo.remember("a", entry("a1"), begin_sync(memo, "a"));
    ostrel::testing::TempDir other_home;
    const auto other = ostrel::testing::open_or_die(other_home / "ostrel.db");
    EXPECT_FALSE(memo.find(*other, "a"));
    EXPECT_TRUE(memo.find(*m_db, "a"));
}

} // namespace
} // namespace ostrel::indexing
