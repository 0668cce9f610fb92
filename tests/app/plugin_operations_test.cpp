// The shell operations the page may call, through the two roads a page call takes: the window's
// (its invoke hook hands each call to the dispatcher) and the browser bridge's (the whole program
// behind `ostrel serve`). One table of cases: granted operations are answered, ungranted and unknown
// ones are refused with the access text, granted ones with nothing behind them say so.

#include <cctype>
#include <chrono>
#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "app/plugin_access.hpp"
#include "app/plugin_operations.hpp"
#include "app/restart_program.hpp"
#include "support/served_program.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using Json = nlohmann::ordered_json;

struct Answer {
    bool ok = false;
    Json value;
};

enum class Expect { Answered, Refused, Unavailable };

struct Case {
    const char* name;
    Json args;
    Expect expect;
    Json answer; // for Answered: the value (null: any value), for Refused/Unavailable: unused
};

const std::vector<Case>& shell_cases()
{
    static const std::vector<Case> cases = {
        {"plugin:window|is_maximized", Json::object(), Expect::Answered, false},
        {"plugin:window|is_minimized", Json::object(), Expect::Answered, false},
        {"plugin:window|title", Json::object(), Expect::Answered, "ostrel - AI Markdown workspace"},
        {"plugin:window|inner_size", Json::object(), Expect::Answered, Json{{"width", 1400}, {"height", 900}}},
        {"plugin:window|get_all_windows", Json::object(), Expect::Answered, Json::array({"main"})},
        {"plugin:app|name", Json::object(), Expect::Answered, "ostrel"},
        {"plugin:app|version", Json::object(), Expect::Answered, nullptr},
        {"plugin:app|supports_multiple_windows", Json::object(), Expect::Answered, false},
        // Window setters are not granted: the page must not rely on them.
        {"plugin:window|minimize", Json::object(), Expect::Refused, nullptr},
        {"plugin:window|set_title", {{"value", "x"}}, Expect::Refused, nullptr},
        {"plugin:window|start_dragging", Json::object(), Expect::Refused, nullptr},
        // Only reading the clipboard is granted; native dialogs are the back end's.
        {"plugin:clipboard-manager|write_text", {{"text", "x"}}, Expect::Refused, nullptr},
        {"plugin:dialog|open", Json::object(), Expect::Refused, nullptr},
        {"plugin:deep-link|get_current", Json::object(), Expect::Refused, nullptr},
        // Unknown operations.
        {"plugin:window|no_such_thing", Json::object(), Expect::Refused, nullptr},
        {"plugin:nothing|here", Json::object(), Expect::Refused, nullptr},
        {"plugin:", Json::object(), Expect::Refused, nullptr},
        // Granted, but this shell has no menus.
        {"plugin:menu|new", Json::object(), Expect::Unavailable, nullptr},
    };
    return cases;
}

void expect_case(const Case& test_case, const Answer& answer, const std::string& road)
{
    SCOPED_TRACE(road + ": " + test_case.name);
    switch (test_case.expect) {
    case Expect::Answered:
        ASSERT_TRUE(answer.ok) << answer.value.dump();
        if (!test_case.answer.is_null()) {
            EXPECT_EQ(answer.value, test_case.answer);
        }
        break;
    case Expect::Refused:
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, plugin_access_refusal(test_case.name));
        break;
    case Expect::Unavailable:
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, plugin_unavailable(test_case.name));
        break;
    }
}

// The window's road: the window's invoke hook hands every call to Dispatcher::handle.
class WindowRoad {
public:
    WindowRoad() : app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, std::filesystem::current_path()), dispatcher(app, {})
    {
        hooks.identity = {"ostrel", "1.6.1", "com.ostrel.app"};
        hooks.exit = [this] { ++exits; };
        hooks.restart = [this] { ++restarts; };
        hooks.window_facts = [] {
            WindowFacts facts;
            facts.title = "ostrel - AI Markdown workspace";
            facts.inner_size = {1400, 900};
            return facts;
        };
        dispatcher.set_plugin_handler([this](Invocation invocation) { run_plugin_operation(app, hooks, std::move(invocation)); });
    }

    Answer call(const std::string& name, const Json& args, InvocationCaller caller = {})
    {
        std::promise<Answer> promise;
        Invocation invocation;
        invocation.name = name;
        invocation.payload = args;
        invocation.caller = std::move(caller);
        invocation.responder = std::make_shared<Responder>([&](bool ok, const Json& value) { promise.set_value({ok, value}); });
        dispatcher.handle(std::move(invocation));
        return promise.get_future().get();
    }

    App app;
    Dispatcher dispatcher;
    PluginHooks hooks;
    int exits = 0;
    int restarts = 0;
};

std::string url_encoded(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')
            out += c;
        else
            out += str_cat("%", std::string(1, "0123456789ABCDEF"[(c >> 4) & 15]), std::string(1, "0123456789ABCDEF"[c & 15]));
    }
    return out;
}

Answer bridge_call(const testing::ServedProgram& program, const std::string& name, const Json& args)
{
    auto answer = program.post(url_encoded(name), args.dump());
    return {answer.status == 200, answer.body.empty() ? Json() : Json::parse(answer.body)};
}

TEST(PluginOperationsTest, OnlyHttpsLinksOpenInTheBrowser)
{
    struct LinkCase {
        const char* url;
        bool allowed;
    };
    const LinkCase cases[] = {
        {"https://example.com/a", true}, {"https://x", true},       {"https://", false},
        {"http://example.com", false},   {"file:///etc/passwd", false}, {"HTTPS://example.com", false},
        {"javascript:alert(1)", false},  {"", false},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(may_open_in_browser(test_case.url), test_case.allowed) << test_case.url;
}

TEST(PluginOperationsTest, TheTableGrantsTheMainWindowOnly)
{
    const auto& table = plugin_access_table();
    EXPECT_EQ(table.size(), 104u);
    EXPECT_EQ(table.count("plugin:updater|download_and_install"), 1u);
    EXPECT_EQ(table.count("plugin:updater|can_update"), 1u);
    EXPECT_EQ(table.at("plugin:process|restart").size(), 2u);
    for (const auto& [operation, grants] : table) {
        ASSERT_FALSE(grants.empty()) << operation;
        for (const auto& grant : grants) {
            EXPECT_TRUE(grant.local_origin) << operation;
            EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"}) << operation;
        }
    }
    EXPECT_FALSE(check_plugin_access(table, "plugin:window|close", {"main", false})) << "a remote origin";
    EXPECT_FALSE(check_plugin_access(table, "plugin:window|close", {"mainly", true})) << "a label the pattern does not match";
    EXPECT_TRUE(check_plugin_access(table, "plugin:window|close", {"main", true}));
}

TEST(PluginOperationsTest, ShellOperationsThroughTheWindowsEntry)
{
    WindowRoad road;
    for (const auto& test_case : shell_cases())
        expect_case(test_case, road.call(test_case.name, test_case.args), "window");

    // A second window, should one ever exist, may call no shell operation at all.
    auto other = road.call("plugin:window|is_maximized", Json::object(), {"second", true});
    EXPECT_FALSE(other.ok);
    EXPECT_EQ(other.value, plugin_access_refusal("plugin:window|is_maximized"));
    EXPECT_FALSE(road.call("plugin:window|destroy", Json::object(), {"second", true}).ok);
    EXPECT_EQ(road.exits, 0);

    // An application command is not looked up in the table: it reaches the command table.
    auto command = road.call("get_document_details", {{"path", "/nowhere.md"}});
    EXPECT_FALSE(command.ok);
    EXPECT_NE(command.value, plugin_access_refusal("get_document_details"));

    auto plain = road.call("plugin:shell|open", {{"path", "http://example.com"}, {"with", nullptr}});
    EXPECT_EQ(plain.value, "Only https links can be opened in the browser.");
    EXPECT_TRUE(road.call("plugin:window|destroy", Json::object()).ok);
    EXPECT_EQ(road.exits, 1);
    EXPECT_TRUE(road.call("plugin:process|restart", Json::object()).ok);
    EXPECT_EQ(road.restarts, 1);
}

TEST(PluginOperationsTest, ShellOperationsThroughTheBridgesEntry)
{
    testing::TempDir home;
    testing::ServedProgram program(home.path());
    ASSERT_TRUE(program.ready());
    for (const auto& test_case : shell_cases())
        expect_case(test_case, bridge_call(program, test_case.name, test_case.args), "bridge");
    auto version = bridge_call(program, "plugin:app|version", Json::object());
    ASSERT_TRUE(version.value.is_string());
    EXPECT_TRUE(std::regex_match(version.value.get<std::string>(), std::regex(R"(\d+\.\d+\.\d+.*)")));
    // An application command is served without an access check.
    EXPECT_EQ(program.call("get_setting", {{"key", "no.such.setting"}}).status, 200);
}

TEST(PluginOperationsTest, RestartKeepsTheBridgesPortAndSession)
{
    testing::TempDir home;
    testing::ServedProgram program(home.path(), {{"OSTREL_LOG", "info"}});
    ASSERT_TRUE(program.ready());
    const int port = program.port();
    const auto restart = program.post(url_encoded("plugin:process|restart"), "{}");
    EXPECT_EQ(restart.status, 200) << "the answer to the restart was lost";
    // The program ends and starts again in the same process; the same port and session answer again.
    ASSERT_TRUE(program.process().wait_for_output("restarting", std::chrono::seconds(60), true).has_value());
    // Asked again until the restarted program answers; the limit only ends a hang.
    bool back = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!back && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = program.call("get_setting", {{"key", "no.such.setting"}}).status == 200;
    }
    EXPECT_TRUE(back) << "the restarted program did not answer on port " << port;
    EXPECT_EQ(program.port(), port);
}

TEST(PluginOperationsTest, RestartCommandLineKeepsTheMode)
{
    EXPECT_EQ(restart_command_line("ostrel", false, 47390), std::vector<std::string>{"ostrel"});
    EXPECT_EQ(restart_command_line("ostrel", true, 41234), (std::vector<std::string>{"ostrel", "serve", "--port", "41234"}));
}

} // namespace
} // namespace ostrel
