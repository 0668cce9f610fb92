#include <future>

#include <gtest/gtest.h>

#include "app/plugin_operations.hpp"

namespace ostrel {
namespace {

TEST(PluginOperationsTest, OnlyHttpsLinksOpenInTheBrowser)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/a", true}, {"https://x", true},       {"https://", false},
        {"http://example.com", false},   {"file:///etc/passwd", false}, {"HTTPS://example.com", false},
        {"javascript:alert(1)", false},  {"", false},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(may_open_in_browser(test_case.url), test_case.allowed) << test_case.url;
}

TEST(PluginOperationsTest, UngrantedOperationsAreRefusedAndRunNothing)
{
    App app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, std::filesystem::current_path());
    bool exited = false;
    PluginHooks hooks;
    hooks.exit = [&] { exited = true; };
    auto run = [&](const std::string& name, nlohmann::json args) {
        std::promise<std::pair<bool, nlohmann::json>> answer;
        Invocation invocation;
        invocation.name = name;
        invocation.payload = nlohmann::ordered_json(std::move(args));
        invocation.responder = std::make_shared<Responder>(
            [&](bool ok, const nlohmann::ordered_json& value) { answer.set_value({ok, nlohmann::json(value)}); });
        run_plugin_operation(app, hooks, std::move(invocation));
        return answer.get_future().get();
    };
    auto refused = run("plugin:process|restart", nlohmann::json::object());
    EXPECT_FALSE(refused.first);
    EXPECT_EQ(refused.second, "The operation plugin:process|restart is not available on this platform.");
    auto plain = run("plugin:shell|open", {{"path", "http://example.com"}, {"with", nullptr}});
    EXPECT_EQ(plain.second, "Only https links can be opened in the browser.");
    EXPECT_FALSE(exited);
    EXPECT_TRUE(run("plugin:window|destroy", nlohmann::json::object()).first);
    EXPECT_TRUE(exited);
}

} // namespace
} // namespace ostrel
