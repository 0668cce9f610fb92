// A link clicked while the program runs reaches it through the second launch's handover: it is
// queued like a launch link and announced, so the page drains it into a confirmation.

#include "app/second_launch.hpp"

#include <mutex>

#include <gtest/gtest.h>

#include "app/pending_opens.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "shell/event_sink.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

class RecordedEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json&) override
    {
        std::lock_guard lock(mutex);
        names.push_back(event);
    }
    std::mutex mutex;
    std::vector<std::string> names;
};

TEST(SecondLaunchLink, IsQueuedAndAnnounced)
{
    testing::TempDir home;
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path());
    auto events = std::make_shared<RecordedEvents>();
    app.add_event_sink(events);
    (void)take_pending_deeplinks();

    const std::string link = "ostrel://import?url=https%3A%2F%2Fexample.com%2Fa.pdf";
    on_second_launch(app, {"ostrel", link, "--flag"}, home.path());
    EXPECT_EQ(take_pending_deeplinks(), std::vector<std::string>{link});
    EXPECT_EQ(events->names, std::vector<std::string>{"deeplink-requested"});

    // A handover without a link announces nothing.
    on_second_launch(app, {"ostrel", "--flag"}, home.path());
    EXPECT_EQ(events->names.size(), 1u);
    EXPECT_TRUE(take_pending_deeplinks().empty());
}

} // namespace
} // namespace ostrel
