/*
 * Checks two helpers of the dispatcher: the budget of execute_ostrel calls in one turn, and the
 * count of indexed documents other than the current one.
 */
#include <gtest/gtest.h>

#include "chat_tools/tool_dispatch.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::chat_tools {
namespace {

TEST(TakeOstrelCall, TwoPerTurn)
{
    std::uint32_t calls = 0;
    EXPECT_FALSE(take_ostrel_call(calls));
    EXPECT_FALSE(take_ostrel_call(calls));
    // An empty result grants the call; a text is the refusal. The refused third call leaves the
    // counter at 2.
    EXPECT_EQ(take_ostrel_call(calls), "execute_ostrel budget for this turn is used up (2 calls). Answer with what you "
                                       "have, or ask the user to run the Ostrel from Quick Actions.");
    EXPECT_EQ(calls, 2u);
}

TEST(CountOtherIndexedDocuments, OnARealDatabase)
{
    testing::TempDir folder;
    testing::require_vector_extension();
    auto db = testing::open_or_die(folder / "ostrel.db");
    ASSERT_TRUE(db);
    EXPECT_EQ(count_other_indexed_documents(*db, "a"), 0u);
    for (const char* id : {"a", "b", "c"})
        testing::exec(*db, std::string("INSERT INTO document_index (id, file_path, file_name, file_hash, "
                                       "file_modified_at, title) VALUES ('") +
                               id + "', '/w/" + id + ".md', '" + id + ".md', 'h', '2026-01-01', 'T')");
    EXPECT_EQ(count_other_indexed_documents(*db, "a"), 2u);
    // An id that is not in the table excludes nothing, so all three rows count.
    EXPECT_EQ(count_other_indexed_documents(*db, "not-indexed"), 3u);
    // Without its table the query fails, and that must give nullopt, not a zero that would read as
    // "no other documents".
    testing::exec(*db, "DROP TABLE document_index");
    EXPECT_EQ(count_other_indexed_documents(*db, "a"), std::nullopt);
}

} // namespace
} // namespace ostrel::chat_tools
