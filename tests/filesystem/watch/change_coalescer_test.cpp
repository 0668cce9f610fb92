/*
 * Replays timed raw watch events into a ChangeCoalescer and checks what each collect releases. The
 * rows of one table run as separate parameterized tests on simulated time, so nothing sleeps.
 * Within a row, events and collects must both be listed in ascending time, because a single cursor
 * walks the events while the collects advance. Two further tests cover a clock that steps back and
 * the rules that decide which paths are tracked at all.
 */
#include "filesystem/watch/change_coalescer.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Kind = WatchEventKind;
using std::chrono::milliseconds;

// Times are offsets from the test's origin. A rename seen whole carries two paths, the old one
// first; a rename seen in halves is two events with one path each.
struct TimedEvent {
    int at_ms;
    Kind kind;
    std::vector<std::string> paths;
};

// What a collect at `at_ms` releases, written "kind path" or "moved from -> path", sorted.
struct Collect {
    int at_ms;
    // The test sorts only what the coalescer returned, so a row must list its strings in byte
    // order: "created /w/Node_Modules/x.md" stands before "created /w/a.TMP" because 'N' is less
    // than 'a'.
    std::vector<std::string> settled;
};

struct CoalescingCase {
    std::string name;
    std::vector<TimedEvent> events;
    std::vector<Collect> collects;
    // A rename that shows one tracked side settles as created if its path is listed here and as
    // deleted if not. With only /w/new.md listed, the halves /w/old.md and /w/new.md become one
    // deletion and one creation.
    std::set<std::string> existing = {}; // paths that exist when an unpaired side settles
};

// Only a move prints its old path, so a stray `from` on another kind would go unnoticed here.
std::string describe(const SettledChange& change)
{
    if (change.kind == FileChangeType::Moved)
        return "moved " + change.from.string() + " -> " + change.path.string();
    return std::string(change_type_name(change.kind)) + " " + change.path.string();
}

// The table is built on the first call and kept, so the index range of the suite and the
// references held by the tests refer to the same rows.
const std::vector<CoalescingCase>& cases()
{
    // The quiet time is 500 ms from a path's last counted event, the end included: after writes at
    // 0, 300, 600 and 900 the collect at 1399 is empty and the one at 1400 releases the change.
    // Events that carry nothing do not restart the wait, so a creation at 0 followed by a metadata
    // change at 100 is still due at 500.
    static const std::vector<CoalescingCase> table = {
        {"burst of writes after a creation settles once as created",
         {{0, Kind::CreateFile, {"/w/a.md"}}, {100, Kind::ModifyData, {"/w/a.md"}}, {300, Kind::ModifyData, {"/w/a.md"}}},
         {{700, {}}, {800, {"created /w/a.md"}}, {2000, {}}}},
        {"created then removed settles as deleted",
         {{0, Kind::CreateFile, {"/w/a.md"}}, {200, Kind::RemoveFile, {"/w/a.md"}}},
         {{700, {"deleted /w/a.md"}}}},
        {"removed then created again settles as created",
         {{0, Kind::RemoveFile, {"/w/a.md"}}, {200, Kind::CreateFile, {"/w/a.md"}}},
         {{700, {"created /w/a.md"}}}},
        {"written every 300 ms settles 500 ms after the last write",
         {{0, Kind::ModifyData, {"/w/a.md"}}, {300, Kind::ModifyData, {"/w/a.md"}}, {600, Kind::ModifyData, {"/w/a.md"}},
          {900, Kind::ModifyData, {"/w/a.md"}}},
         {{600, {}}, {1000, {}}, {1399, {}}, {1400, {"modified /w/a.md"}}}},
        {"a content change of unspecified kind is a modification",
         {{0, Kind::ModifyAny, {"/w/a.md"}}},
         {{500, {"modified /w/a.md"}}}},
        {"metadata, access and other kinds carry nothing",
         {{0, Kind::ModifyMetadata, {"/w/a.md"}}, {0, Kind::Access, {"/w/b.md"}}, {0, Kind::CreateOther, {"/w/c.md"}},
          {0, Kind::ModifyOther, {"/w/d.md"}}, {0, Kind::RemoveOther, {"/w/e.md"}}, {0, Kind::Any, {"/w/f.md"}},
          {0, Kind::Other, {"/w/g.md"}}},
         {{1000, {}}}},
        {"a metadata change does not hide a pending creation",
         {{0, Kind::CreateFile, {"/w/a.md"}}, {100, Kind::ModifyMetadata, {"/w/a.md"}}},
         {{500, {"created /w/a.md"}}}},
        {"a rename in two one-path events settles by what exists",
         {{0, Kind::ModifyName, {"/w/old.md"}}, {1, Kind::ModifyName, {"/w/new.md"}}},
         {{600, {"created /w/new.md", "deleted /w/old.md"}}},
         {"/w/new.md"}},
        {"a rename in one event is one move keyed by the new path",
         {{0, Kind::CreateFile, {"/w/old.md"}}, {100, Kind::ModifyName, {"/w/old.md", "/w/new.md"}}},
         {{600, {"created /w/old.md", "moved /w/old.md -> /w/new.md"}}}},
        {"a write after a move keeps the move and its paths",
         {{0, Kind::ModifyName, {"/w/old.md", "/w/new.md"}}, {100, Kind::ModifyData, {"/w/new.md"}}},
         {{600, {"moved /w/old.md -> /w/new.md"}}}},
        {"a later move replaces the paths of an earlier one",
         {{0, Kind::ModifyName, {"/w/a.md", "/w/new.md"}}, {100, Kind::ModifyName, {"/w/b.md", "/w/new.md"}}},
         {{600, {"moved /w/b.md -> /w/new.md"}}}},
        {"a deletion replaces a pending move",
         {{0, Kind::ModifyName, {"/w/a.md", "/w/new.md"}}, {100, Kind::RemoveFile, {"/w/new.md"}}},
         {{600, {"deleted /w/new.md"}}}},
        {"a write does not hide a one-sided rename",
         {{0, Kind::ModifyName, {"/w/a.md"}}, {100, Kind::ModifyData, {"/w/a.md"}}},
         {{600, {"created /w/a.md"}}},
         {"/w/a.md"}},
        {"a rename into an untracked name leaves the old path, deleted",
         {{0, Kind::ModifyName, {"/w/a.md", "/w/a.md~"}}},
         {{500, {"deleted /w/a.md"}}}},
        {"a save through a temporary file is a change of the target",
         {{0, Kind::CreateFile, {"/w/.a.md.12.3.tmp"}}, {10, Kind::ModifyData, {"/w/.a.md.12.3.tmp"}},
          {20, Kind::ModifyName, {"/w/.a.md.12.3.tmp", "/w/a.md"}}},
         {{600, {"created /w/a.md"}}},
         {"/w/a.md"}},
        {"ignored folders and files produce nothing",
         {{0, Kind::CreateFile, {"/w/node_modules/x.md"}}, {0, Kind::ModifyData, {"/w/.git/index"}},
          {0, Kind::CreateFile, {"/w/.config/c.md"}}, {0, Kind::CreateFile, {"/w/Thumbs.db"}},
          {0, Kind::CreateFile, {"/w/.DS_Store"}}, {0, Kind::CreateFile, {"/w/4913"}},
          {0, Kind::CreateFile, {"/w/.a.md.swp"}}, {0, Kind::CreateFile, {"/w/.a.md.swo"}},
          {0, Kind::CreateFile, {"/w/.a.md.swx"}}, {0, Kind::CreateFile, {"/w/a.md~"}}},
         {{1000, {}}}},
        {"case matters in the ignore rules",
         {{0, Kind::CreateFile, {"/w/Node_Modules/x.md"}}, {0, Kind::CreateFile, {"/w/a.TMP"}}},
         {{500, {"created /w/Node_Modules/x.md", "created /w/a.TMP"}}}},
        {"an event touches each of its tracked paths",
         {{0, Kind::RemoveAny, {"/w/a.md", "/w/.git/x", "/w/b.md"}}},
         {{500, {"deleted /w/a.md", "deleted /w/b.md"}}}},
        {"paths compare component-wise; the first spelling is kept",
         {{0, Kind::CreateFile, {"/w//a.md"}}, {300, Kind::ModifyData, {"/w/a.md"}}},
         {{500, {}}, {800, {"created /w//a.md"}}}},
    };
    return table;
}

// The parameter is a row index into cases(), not the row itself.
class CoalescingTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CoalescingTable, SettlesAsExpected)
{
    const CoalescingCase& test_case = cases()[GetParam()];
    // The generated test name holds only the index, so a failure needs this trace to show which
    // row it belongs to.
    SCOPED_TRACE(test_case.name);
    const auto origin = ChangeCoalescer::Clock::time_point() + std::chrono::hours(1);
    ChangeCoalescer coalescer;
    auto exists = [&](const std::filesystem::path& path) { return test_case.existing.contains(path.string()); };
    // Declared outside the collect loop so that each event is added once, however many collects
    // follow.
    std::size_t next_event = 0;
    for (const Collect& collect : test_case.collects) {
        // The bound is inclusive: an event stamped with the collect's own time is added before
        // settling. In the first row the events at 0, 100 and 300 all go in before the collect at
        // 700, and the later collects add none.
        for (; next_event < test_case.events.size() && test_case.events[next_event].at_ms <= collect.at_ms; ++next_event) {
            const TimedEvent& event = test_case.events[next_event];
            WatchEvent raw{event.kind, {}};
            for (const auto& path : event.paths)
                raw.paths.emplace_back(path);
            coalescer.add(raw, origin + milliseconds(event.at_ms));
        }
        std::vector<std::string> settled;
        for (const SettledChange& change : coalescer.settle(origin + milliseconds(collect.at_ms), exists)) {
            // The coalescer knows only paths; a settled change leaves it without a document id.
            EXPECT_FALSE(change.document_id);
            settled.push_back(describe(change));
        }
        std::sort(settled.begin(), settled.end());
        EXPECT_EQ(settled, collect.settled) << "collect at " << collect.at_ms << " ms";
    }
}

// The end of the range is exclusive, so the indices run from 0 to size() - 1 and a new row is
// picked up without further edits.
INSTANTIATE_TEST_SUITE_P(Coalescing, CoalescingTable, ::testing::Range<std::size_t>(0, cases().size()));

TEST(ChangeCoalescer, ClockGoingBackDoesNotSettleEarly)
{
    ChangeCoalescer coalescer;
    const auto origin = ChangeCoalescer::Clock::time_point() + std::chrono::hours(1);
    coalescer.add({WatchEventKind::CreateFile, {"/w/a.md"}}, origin);
    // The collect lies 1000 ms before the event. A negative wait must count as not yet quiet, and
    // the change must stay pending rather than be dropped.
    EXPECT_TRUE(coalescer.settle(origin - milliseconds(1000), [](auto&) { return true; }).empty());
    EXPECT_EQ(coalescer.pending_count(), 1u);
}

TEST(TrackedEventPath, FollowsTheIgnoreRules)
{
    EXPECT_TRUE(is_tracked_event_path("/w/notes/a.md"));
    // Ignored folder names match a whole component, so .configs is not .config, and ignored
    // endings count only at the end of the name, so a.md.swp.md is tracked.
    EXPECT_TRUE(is_tracked_event_path("/w/.configs/a.md"));
    EXPECT_TRUE(is_tracked_event_path("/w/a.md.swp.md"));
    EXPECT_TRUE(is_tracked_event_path("/w/\xff\xfe.tmp")); // a name that is not text is not compared
    EXPECT_FALSE(is_tracked_event_path("/w/.config"));
    // An ignored folder hides what lies below it at any depth, not just its direct children.
    EXPECT_FALSE(is_tracked_event_path("/w/a/.git/b/c.md"));
    EXPECT_FALSE(is_tracked_event_path("/w/x.tmp"));
}

} // namespace
} // namespace ostrel
