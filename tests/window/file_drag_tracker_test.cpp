/*
 * Feeds FileDragTracker the steps of a drag in different orders and compares what it reports.
 * motion and drop return true when the caller has to request the dragged data, and data_received
 * delivers the paths. leave alone reports nothing, because a drop may follow; leave_settled ends
 * the drag if none did.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/file_drag_tracker.hpp"

namespace ostrel {
namespace {

// Records what the tracker tells the page, as "kind:x,y:paths".
struct Recorder {
    // Declared before tracker, so it exists before the callback can run and is destroyed after it.
    std::vector<std::string> events;
    // The callback holds this, so a Recorder must stay where it was made; a copy would still write
    // into the first one.
    FileDragTracker tracker{[this](FileDragKind kind, const std::vector<std::string>& paths, int x, int y) {
        std::string line = std::string(file_drag_kind_name(kind)) + ":" + std::to_string(x) + "," + std::to_string(y) + ":";
        for (const auto& path : paths)
            line += path + ";";
        events.push_back(line);
    }};
};

TEST(FileDragTracker, AsksForTheDataOnceAndEntersWhenThePathsArrive)
{
    Recorder r;
    EXPECT_TRUE(r.tracker.motion(1, 2));
    EXPECT_FALSE(r.tracker.motion(3, 4)); // still waiting: no second request, nothing told
    EXPECT_TRUE(r.events.empty());
    r.tracker.data_received({"/a.md"});
    r.tracker.data_received({"/other.md"}); // the web view's own request answered too
    EXPECT_FALSE(r.tracker.motion(5, 6));
    // enter carries the latest position, 3,4, not the 1,2 that started the request.
    EXPECT_EQ(r.events, (std::vector<std::string>{"enter:3,4:/a.md;", "over:5,6:/a.md;"}));
}

TEST(FileDragTracker, TheLeaveBeforeADropIsNotTold)
{
    Recorder r;
    r.tracker.motion(1, 1);
    r.tracker.data_received({"/a.md", "/b"});
    r.tracker.leave();
    // False because the paths are already here, so the drop is reported at once.
    EXPECT_FALSE(r.tracker.drop(7, 8));
    r.tracker.leave_settled();
    EXPECT_EQ(r.events, (std::vector<std::string>{"enter:1,1:/a.md;/b;", "drop:7,8:/a.md;/b;"}));
}

TEST(FileDragTracker, ALeaveWithoutADropEndsTheDrag)
{
    Recorder r;
    r.tracker.motion(1, 1);
    r.tracker.data_received({"/a.md"});
    r.tracker.leave();
    r.tracker.leave_settled();
    // The next drag asks for its own data again.
    EXPECT_TRUE(r.tracker.motion(2, 2));
    // The leave repeats the last position, 1,1. The new motion to 2,2 adds no event, as its paths
    // have not arrived.
    EXPECT_EQ(r.events, (std::vector<std::string>{"enter:1,1:/a.md;", "leave:1,1:/a.md;"}));
}

TEST(FileDragTracker, ADropBeforeThePathsIsCompletedWhenTheyArrive)
{
    Recorder r;
    EXPECT_TRUE(r.tracker.drop(4, 4));
    EXPECT_TRUE(r.tracker.drop_pending());
    r.tracker.leave_settled(); // a leave before the data must not end the waiting drop
    r.tracker.data_received({"/dropped.md"});
    EXPECT_FALSE(r.tracker.drop_pending());
    // The drop keeps its own position, and no enter comes before it.
    EXPECT_EQ(r.events, (std::vector<std::string>{"drop:4,4:/dropped.md;"}));
}

TEST(FileDragTracker, ADragOfNoLocalFilesTellsNothing)
{
    Recorder r;
    r.tracker.motion(1, 1);
    // An empty list is an answer too: the drag carries nothing to report, whether it ends by a
    // leave or, as in the second round, by a drop.
    r.tracker.data_received({});
    r.tracker.motion(2, 2);
    r.tracker.leave();
    r.tracker.leave_settled();
    r.tracker.motion(3, 3);
    r.tracker.data_received({});
    r.tracker.drop(3, 3);
    EXPECT_TRUE(r.events.empty());
}

} // namespace
} // namespace ostrel
