// The prompts at start-up on a real data folder: a hand edit of prompts.yaml reaches the page as
// "prompts:reloaded" and the recipe registry as its new language directive; a write of another
// file of the folder reaches nobody.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "app/prompts_startup.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/prompt_registry.hpp"
#include "shell/app.hpp"
#include "shell/event_sink.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using namespace std::chrono_literals;

// Collects what the app announces. Both methods take the mutex because a delivery may come from
// another thread while the test polls count(); code that reads `seen` directly has to lock it as
// well.
struct Events : EventSink {
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(mutex);
        seen.emplace_back(event, payload);
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> seen;
};

// Polls every 50 ms and returns as soon as the condition holds. The check after the loop catches a
// condition that became true during the last sleep, and gives a zero timeout one try.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

TEST(PromptsStartup, AHandEditIsReloadedAndAnnounced)
{
    testing::TempDir home;
    std::filesystem::create_directories(home / "data");
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path());
    auto events = std::make_shared<Events>();
    app.add_event_sink(events);
    auto made = init_ostrel_registry(OstrelConfig(home / "data"));
    ASSERT_TRUE(made) << made.error().message();
    // The test keeps its own shared pointer, so a directive set on the managed registry can be
    // read here.
    auto recipes = *made;
    app.services().manage(recipes);

    auto overlay = home / "data" / "prompts.yaml";
    ASSERT_TRUE(start_prompt_services(app, overlay));
    auto registry = app.services().try_get<prompts::PromptRegistry>();
    ASSERT_TRUE(registry);
    // No prompts.yaml exists yet, so the directive is the built-in text.
    EXPECT_EQ(recipes->language_directive(), std::optional(prompts::builtin_prompt_config().prompts.at("ostrel-language-directive").system));

    home.write("data/settings.yaml", "theme: dark\n");
    home.write("data/prompts.yaml.tmp", "prompts: {}\n");
    // An absence has no event to wait for, hence the fixed sleep. It must be longer than a change
    // takes to be announced, or the check below would pass without showing anything.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(events->count(), 0u) << "other files of the folder are no change";

    home.write("data/prompts.yaml", "prompts:\n  ostrel-language-directive:\n    system: \"Write in {{language_name}}.\"\n");
    ASSERT_TRUE(wait_until([&] { return events->count() > 0; }, 60s));
    {
        std::lock_guard lock(events->mutex);
        EXPECT_EQ(events->seen[0], std::make_pair(std::string("prompts:reloaded"), nlohmann::ordered_json(15)));
    }
    // The placeholder arrives unfilled: the registry holds the directive as a template.
    EXPECT_EQ(recipes->language_directive(), std::optional<std::string>("Write in {{language_name}}."));
    EXPECT_TRUE(registry->is_prompt_customized("ostrel-language-directive"));
}

} // namespace
} // namespace ostrel
