// Start-up in-process on a fresh data folder: its log lines come in the fixed order of the steps,
// every shared service is registered, and the launch's paths and links are queued.

#include <gtest/gtest.h>

#include "app/pending_opens.hpp"
#include "app/setup_app.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "filesystem/write_guard.hpp"
#include "indexing/indexing_worker.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "prompts/prompt_registry.hpp"
#include "runtime/cancel_registry.hpp"
#include "settings/ostrel_config.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

TEST(StartupOrderTest, StepsRunInTheirOrderAndRegisterEveryService)
{
    TempDir home;
    home.write("work/notes.md", "n");
    // Both queues are reached through free functions and not through the app, so anything queued
    // earlier in this process is taken out first. Otherwise the exact comparisons at the end could
    // see it.
    take_pending_opens();
    take_pending_deeplinks();
    register_vector_extension();
    // One argument of each kind: notes.md is found relative to the working folder, "-v" is a flag,
    // the empty one and missing.md name no file, and the last is a link. Only notes.md may reach
    // the queue of paths, and only the link the other queue.
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""},
            {"notes.md", "-v", "", "missing.md", "ostrel://import?url=https%3A%2F%2Fexample.org%2Fa.pdf"}, home / "work");

    testing::LogCapture log;
    auto started = setup_app(app);
    ASSERT_TRUE(started) << started.error().message();

    auto notes = (home / "work/notes.md").string();
    const std::vector<std::string> ordered = {
        "ostrel_lib: Ensured app_data at " + (home / "data").string(),
        "ostrel_lib: App data at " + (home / "data").string(),
        "ostrel_lib: Distribution channel: Direct",
        "ostrel_lib: Primary launch CLI arg paths queued for open: [\"" + notes + "\"]",
        "ostrel_lib: Prompt registry loaded: 15 prompts",
        "ostrel_lib: Indexing worker initialized",
    };
    auto lines = log.lines();
    // Each search starts just after the previous match: a line found at index 4 makes the next
    // search begin at 5. Other lines may stand in between, but a swapped pair fails.
    std::size_t from = 0;
    for (const auto& expected : ordered) {
        auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), expected);
        ASSERT_NE(found, lines.end()) << "missing or out of order: " << expected;
        from = static_cast<std::size_t>(found - lines.begin()) + 1;
    }

    EXPECT_TRUE(app.services().contains<OstrelConfig>());
    EXPECT_TRUE(app.services().contains<PendingOpens>());
    EXPECT_TRUE(app.services().contains<WriteGuard>());
    EXPECT_TRUE(app.services().contains<CancelRegistry>());
    EXPECT_TRUE(app.services().contains<Database>());
    EXPECT_TRUE(app.services().contains<IndexingWorker>());
    EXPECT_TRUE(app.services().contains<prompts::PromptRegistry>());
    EXPECT_TRUE(app.services().get<batch::RetryTokenKey>().kept_on_disk);
    EXPECT_TRUE(std::filesystem::is_regular_file(home / "data/trust/retry-token.key"));

    EXPECT_EQ(take_pending_opens(), std::vector<std::filesystem::path>{home / "work/notes.md"});
    EXPECT_TRUE(app.services().get<WriteGuard>().is_write_allowed(home / "work/notes.md")) << "granted as opened by the user";
    // The link is queued as it was given, with its percent escapes not decoded.
    EXPECT_EQ(take_pending_deeplinks(), std::vector<std::string>{"ostrel://import?url=https%3A%2F%2Fexample.org%2Fa.pdf"});
}

TEST(StartupOrderTest, AStartWithoutPathsLogsNoQueueLine)
{
    TempDir home;
    register_vector_extension();
    // Joined to the working folder, an empty argument would name that folder, which exists. It
    // must be dropped and not queued as a path.
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {"--flag", ""}, home.path());
    testing::LogCapture log;
    ASSERT_TRUE(setup_app(app));
    EXPECT_FALSE(log.contains("Primary launch CLI arg paths queued for open"));
}

} // namespace
} // namespace ostrel
