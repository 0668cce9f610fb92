// What a drain of the pending deep links tells the page besides the requests, as events sent once:
// how many launch links a full queue left out, and the damaged trust file start-up set aside.

#include <mutex>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "app/pending_opens.hpp"
#include "commands/deeplink.hpp"
#include "deeplink/security.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

// Records the events the app sends so that a test can look them up by name. The mutex guards the
// list, since delivery need not happen on the test's own thread. Payloads are stored as plain
// JSON, so comparisons do not depend on key order.
struct DrainEvents : EventSink {
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(mutex);
        events.emplace_back(event, payload);
    }
    // Returns copies, so the caller can read them after the lock is released.
    std::vector<std::pair<std::string, nlohmann::json>> named(std::string_view name)
    {
        std::lock_guard lock(mutex);
        std::vector<std::pair<std::string, nlohmann::json>> found;
        for (const auto& event : events)
            if (event.first == name)
                found.push_back(event);
        return found;
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Each test first writes its trust file, if it needs one, then calls load_security(), and drains
// after that; the dispatcher does not exist before load_security().
class DrainNoticesTest : public ::testing::Test {
protected:
    DrainNoticesTest() : app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path())
    {
        // The queue of pending links is reached through free functions and outlives the fixture,
        // so it is emptied before and after each test.
        take_pending_deeplinks();
        app.add_event_sink(events);
    }
    ~DrainNoticesTest() override { take_pending_deeplinks(); }

    void load_security()
    {
        // Reads the trust file at this moment, so a file written later would have no effect. A
        // damaged file still gives a usable result, as the assertion below requires.
        auto security = deeplink::load_deeplink_security(home / "config");
        ASSERT_TRUE(security) << security.error().message();
        app.services().manage(*security);
        CommandHandlers handlers;
        bind_deeplink_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(app, std::move(handlers));
    }

    nlohmann::json drain()
    {
        auto answer = testing::dispatch_and_wait(*dispatcher, "drain_pending_deeplink_imports", nlohmann::json::object());
        EXPECT_TRUE(answer.ok) << answer.value;
        return answer.value;
    }

    // The order of these members matters: the app is built from paths inside home, and the
    // dispatcher refers to the app, so each is declared after what it needs and destroyed before
    // it.
    TempDir home;
    std::shared_ptr<DrainEvents> events = std::make_shared<DrainEvents>();
    App app;
    std::unique_ptr<Dispatcher> dispatcher;
};

// Twenty different links meet a limit of 16, so 4 are left out. The repeated link 0 is still in
// the queue, so the earliest links are the ones kept and the count stays at 4.
TEST_F(DrainNoticesTest, LinksLeftOutOfAFullQueueAreCountedOnce)
{
    load_security();
    for (int index = 0; index < 20; ++index)
        push_pending_deeplink("ostrel://import?url=https%3A%2F%2Fexample.org%2F" + std::to_string(index) + ".pdf");
    push_pending_deeplink("ostrel://import?url=https%3A%2F%2Fexample.org%2F0.pdf"); // a link already waiting is no loss
    EXPECT_EQ(drain().size(), MAX_PENDING_DEEPLINKS);
    const auto told = events->named(kLinksLeftOutEvent);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, (nlohmann::json{{"count", 4}, {"limit", MAX_PENDING_DEEPLINKS}}));

    // The count starts again after each drain, so a later drain that lost nothing sends no second
    // event.
    push_pending_deeplink("ostrel://import?url=https%3A%2F%2Fexample.org%2Fnext.pdf");
    EXPECT_EQ(drain().size(), 1u);
    EXPECT_EQ(events->named(kLinksLeftOutEvent).size(), 1u) << "nothing was left out since";
}

TEST_F(DrainNoticesTest, TheSetAsideTrustFileIsToldAtTheFirstDrain)
{
    // This is well-formed YAML, but the value is not an accepted trust level; it is set aside just
    // like a file that cannot be read as YAML.
    home.write("config/ostrel/deeplink-security.yaml", "default_trust: sometimes\n");
    load_security();
    drain();
    // The second drain shows that the notice is used up by the first: one event is expected in
    // total.
    drain();
    const auto told = events->named(kTrustFileSetAsideEvent);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second["backup_path"], (home / "config/ostrel/deeplink-security.yaml.backup").string());
    EXPECT_TRUE(told[0].second["error"].get<std::string>().starts_with("Failed to parse security config: "))
        << told[0].second;
    EXPECT_TRUE(events->named(kLinksLeftOutEvent).empty());
}

TEST_F(DrainNoticesTest, AGoodTrustFileTellsNothing)
{
    home.write("config/ostrel/deeplink-security.yaml", "default_trust: always_ask\n");
    load_security();
    drain();
    EXPECT_TRUE(events->named(kTrustFileSetAsideEvent).empty());
}

} // namespace
} // namespace ostrel
