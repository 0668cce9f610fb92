// A second launch: in-process through on_second_launch and the drain command, and end to end with
// two real processes on one data folder.

#include <signal.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/dispatcher.hpp"
#include "app/pending_opens.hpp"
#include "app/second_launch.hpp"
#include "commands/app_core.hpp"
#include "filesystem/write_guard.hpp"
#include "support/bridge_session.hpp"
#include "support/child_process.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::BackgroundProcess;
using testing::TempDir;

// Stores payloads as plain json, whose objects sort their keys, so comparisons do not depend on
// the order in which the sender wrote them. The tests read `events` without the lock, which relies
// on on_second_launch delivering before it returns.
struct RecordedEvents : EventSink {
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(mutex);
        events.emplace_back(event, payload);
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Stands in for the window toolkit, which needs a display: counts the requests to bring the main
// window to the front.
struct RecordedWindow : WindowBackend {
    Result<void> create_main_window() override { return ok(); }
    void focus_main_window() override { ++focus_requests; }
    void set_theme(WindowTheme) override {}
    int focus_requests = 0;
};

// An app with a queue for pending paths, a recording sink and a recording window, but no write
// guard: a test calls register_guard() at the moment it wants the guard to appear.
class SecondLaunchTest : public ::testing::Test {
protected:
    SecondLaunchTest()
        : app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home / "first-cwd")
    {
        // Takes no app, so it works on state that outlives a single fixture. Emptying it keeps
        // paths left by one test out of the next.
        take_pending_opens();
        std::filesystem::create_directories(home / "data");
        std::filesystem::create_directories(home / "first-cwd");
        app.add_event_sink(events);
        // The app gets a bare pointer to a member, so the window has to outlive the app.
        app.set_window_backend(&window);
        app.services().manage(std::make_shared<PendingOpens>());
    }

    void register_guard()
    {
        WriteGuardConfig config;
        config.app_data_dir = home / "data";
        app.services().manage(std::shared_ptr<WriteGuard>(load_write_guard(home / "data/gesture-opens.json", config)));
    }

    // Runs the command by name through a real dispatcher, then blocks until the responder has
    // answered. A refusal comes back as an object with the key "refused", which cannot equal the
    // arrays the tests expect.
    nlohmann::json drain()
    {
        CommandHandlers handlers;
        bind_app_core_commands(handlers);
        Dispatcher dispatcher(app, std::move(handlers));
        // A promise cannot be copied. Behind a shared pointer the lambda that captures it can be,
        // and the promise lives as long as the responder does.
        auto promise = std::make_shared<std::promise<nlohmann::json>>();
        Invocation invocation;
        invocation.name = "drain_pending_open_files";
        invocation.responder = std::make_shared<Responder>([promise](bool ok, const nlohmann::ordered_json& ordered) {
            nlohmann::json value(ordered);
            promise->set_value(ok ? value : nlohmann::json{{"refused", value}});
        });
        dispatcher.handle(std::move(invocation));
        return promise->get_future().get();
    }

    // The order of these members matters. `app` is built from paths in `home`, so `home` comes
    // first; and since members are destroyed in reverse, `app` goes before the window and the
    // folder it uses.
    TempDir home;
    std::shared_ptr<RecordedEvents> events = std::make_shared<RecordedEvents>();
    RecordedWindow window;
    App app;
};

// Of nine arguments three survive. The program name, "-", "--new-window" and the empty string are
// dropped, "-flag.md" goes because of its leading dash, and "only-in-first.md" because no such
// file exists in the second folder.
TEST_F(SecondLaunchTest, PathsAreResolvedInTheSecondLaunchsFolderGrantedQueuedAndSent)
{
    register_guard();
    home.write("second-cwd/notes.md", "the file the user means");
    home.write("first-cwd/notes.md", "another file of the same name");
    // This file really exists, so its absence from the result comes from the dash and not from a
    // failed lookup.
    home.write("second-cwd/-flag.md", "x");
    std::filesystem::create_directories(home / "second-cwd/folder");
    home.write("elsewhere/abs.md", "a");
    auto second = home / "second-cwd";

    testing::LogCapture log;
    on_second_launch(app,
                     {"/usr/bin/ostrel", "-", "--new-window", "", "notes.md", "-flag.md", "folder",
                      (home / "elsewhere/abs.md").string(), "only-in-first.md"},
                     second);

    // The order of the arguments is kept, a folder is accepted like a file, and an absolute path
    // stays as it is.
    std::vector<std::string> expected = {(second / "notes.md").string(), (second / "folder").string(),
                                         (home / "elsewhere/abs.md").string()};
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].first, "open-files-requested");
    EXPECT_EQ(events->events[0].second, nlohmann::json(expected));
    EXPECT_EQ(window.focus_requests, 1);
    EXPECT_TRUE(log.contains("ostrel_lib: Single-instance: secondary launch, 9 arg(s)"));

    auto& guard = app.services().get<WriteGuard>();
    EXPECT_TRUE(guard.is_write_allowed(second / "notes.md"));
    EXPECT_FALSE(guard.is_write_allowed(home / "first-cwd/notes.md")) << "the first instance's file of that name";

    // The event and the queue carry the same paths. A page that was not listening when the event
    // went out still gets them by draining, and the second drain shows that the first one emptied
    // the queue.
    EXPECT_EQ(drain(), nlohmann::json(expected)) << "the event does not empty the queue";
    EXPECT_EQ(drain(), nlohmann::json::array());
}

// Covers a bare program name, arguments that leave no path, and an argument list without even a
// program name. Each still brings the window to the front, hence three requests, but sends no
// event and queues nothing.
TEST_F(SecondLaunchTest, ALaunchWithoutPathsOnlyFocusesTheWindow)
{
    register_guard();
    on_second_launch(app, {"/usr/bin/ostrel"}, home.path());
    on_second_launch(app, {"/usr/bin/ostrel", "missing.md", "--flag"}, home.path());
    on_second_launch(app, {}, home.path());
    EXPECT_TRUE(events->events.empty());
    EXPECT_EQ(window.focus_requests, 3);
    EXPECT_EQ(drain(), nlohmann::json::array());
}

// Without a guard the path is still queued and announced, but nothing can grant it yet.
// Registering the guard later grants nothing by itself; the drain makes up for it, so a page that
// drains first can then save the file.
TEST_F(SecondLaunchTest, PathsThatArriveBeforeTheWriteGuardAreGrantedWhenDrained)
{
    home.write("work/early.md", "e");
    on_second_launch(app, {"ostrel", "early.md"}, home / "work");
    EXPECT_EQ(events->events.size(), 1u);

    register_guard();
    auto& guard = app.services().get<WriteGuard>();
    EXPECT_FALSE(guard.is_write_allowed(home / "work/early.md"));
    EXPECT_EQ(drain(), nlohmann::json::array({(home / "work/early.md").string()}));
    EXPECT_TRUE(guard.is_write_allowed(home / "work/early.md"));
}

// Two real processes on one data folder: the browser bridge runs, then `ostrel notes.md` is typed in
// another folder; the second process ends at once, and the first queues and announces the file of
// the second process's folder, not its own file of that name.
TEST(SecondLaunchProgramTest, ASecondLaunchHandsItsFileToTheRunningInstance)
{
    TempDir home;
    home.write("first/notes.md", "not this one");
    home.write("second/notes.md", "this one");
    std::map<std::string, std::string> env = {{"OSTREL_DATA_DIR", (home / "data").string()},
                                              {"OSTREL_CONFIG_DIR", (home / "config").string()}};
    // `env -C` changes the working directory before it starts the program, which gives the two
    // processes different folders for the same relative name. Port 0 lets the system choose a free
    // port, read back from the printed address.
    BackgroundProcess first({"env", "-C", (home / "first").string(), testing::ostrel_binary(), "serve", "--port", "0"}, env);
    auto address = first.wait_for_output("http://127.0.0.1:", std::chrono::seconds(20));
    ASSERT_TRUE(address) << first.stderr_text();
    int port = testing::bridge_port(*address);
    auto token = testing::open_bridge_session(*address);
    ASSERT_FALSE(token.empty());

    // Listen to the event stream before the second launch: the stream's first bytes (": open") come
    // once the listener is subscribed.
    std::promise<std::string> event_promise;
    auto event_future = event_promise.get_future();
    std::promise<void> opened_promise;
    auto opened = opened_promise.get_future();
    // Reads the event stream on its own thread, since Get blocks until the stream ends or the
    // receiver returns false. The two promises pass the progress back: subscribed, then event
    // received.
    std::thread listener([&] {
        httplib::Client events("127.0.0.1", port);
        // The stream may stay silent for as long as the second process takes to start.
        events.set_read_timeout(std::chrono::seconds(60));
        std::string received;
        bool delivered = false;
        bool open = false;
        events.Get("/events?token=" + token, [&](const char* data, size_t size) {
            // Data arrives in pieces that may split a marker, so the searches run over everything
            // received so far.
            received.append(data, size);
            // The flag keeps the promise from being set twice, which would throw, as ": open"
            // stays in the collected text for later pieces.
            if (!open && received.find(": open") != std::string::npos) {
                open = true;
                opened_promise.set_value();
            }
            if (received.find("open-files-requested") == std::string::npos)
                return true;
            event_promise.set_value(received);
            delivered = true;
            return false;
        });
        // If the request ends early, the promises are fulfilled here instead, so the waiting test
        // goes on at once and fails on the content rather than on a timeout.
        if (!open)
            opened_promise.set_value();
        if (!delivered)
            event_promise.set_value(received);
    });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(60)), std::future_status::ready);

    auto second = testing::run_process(
        {"env", "-C", (home / "second").string(), testing::ostrel_binary(), "notes.md", "--flag", "missing.md"}, env);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.out, "") << "the second launch serves nothing itself";

    auto expected = (home / "second/notes.md").string();
    ASSERT_EQ(event_future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto stream = event_future.get();
    listener.join();
    // Looks for the serialized object inside the raw stream, whatever framing surrounds it. The
    // file's full path makes the match fail if the first folder's notes.md was taken.
    EXPECT_NE(stream.find(nlohmann::json{{"event", "open-files-requested"}, {"payload", {expected}}}.dump()), std::string::npos)
        << stream;

    httplib::Client client("127.0.0.1", port);
    auto drained = client.Post("/ipc/drain_pending_open_files", {{"x-ostrel-token", token}}, "{}", "application/json");
    ASSERT_TRUE(drained);
    EXPECT_EQ(drained->status, 200) << drained->body;
    EXPECT_EQ(nlohmann::json::parse(drained->body), nlohmann::json::array({expected}));

    // The four arguments are the program name, "notes.md", "--flag" and "missing.md": the count is
    // logged before the filtering.
    EXPECT_TRUE(first.wait_for_output("Single-instance: secondary launch, 4 arg(s)", std::chrono::seconds(60), true));
    EXPECT_EQ(first.stop(SIGTERM), 0);

    // With the first instance gone, the next launch is an instance of its own.
    BackgroundProcess next({testing::ostrel_binary(), "serve", "--port", "0"}, env);
    auto next_address = next.wait_for_output("http://127.0.0.1:", std::chrono::seconds(20));
    ASSERT_TRUE(next_address) << next.stderr_text();
    httplib::Client next_client("127.0.0.1", testing::bridge_port(*next_address));
    auto next_drain = next_client.Post("/ipc/drain_pending_open_files",
                                       {{"x-ostrel-token", testing::open_bridge_session(*next_address)}}, "{}",
                                       "application/json");
    ASSERT_TRUE(next_drain);
    // The path handed over earlier was already drained, and the new instance on the same data
    // folder must not offer it again.
    EXPECT_EQ(next_drain->body, "[]");
    EXPECT_EQ(next.stop(SIGTERM), 0) << next.stderr_text();
}

} // namespace
} // namespace ostrel
