// The dispatcher's rules, through real invocations of an in-process App: names match exactly,
// arguments decode by key with the page's refusal texts, services never come from the page, every call
// is answered once, and asynchronous calls may finish in any order.

#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "support/log_capture.hpp"

namespace ostrel {
namespace {

// Sends invocations to a Dispatcher and compares what comes back through their responders. Most
// tests use `call`, which goes through `handle` and blocks until the first answer; the tests about
// order and threads use `deliver` with responders of their own, so that they can go on while a
// call is running. All fixture tests but the one on JSON text start a RunningLoop before the
// dispatcher, so that work for the main thread has a second thread to run on while the test thread
// waits. The last tests check CommandHandlers and Responder without an App.
struct Answer {
    bool ok = false;
    // The handler's result when `ok` is true, otherwise the refusal text as a JSON string.
    nlohmann::ordered_json value;
};

// The app is a member of the fixture, so it outlives the loop and the dispatcher that a test body
// creates as locals and that hold on to it.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest()
        : app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, std::filesystem::current_path())
    {
    }

    // Sends one call and waits for its answer; counts how often the responder was used.
    Answer call(Dispatcher& dispatcher, const std::string& name, InvocationPayload payload,
                std::map<std::string, std::string> headers = {})
    {
        // The responder shares ownership of the promise and the counter, so both stay valid even
        // if it is released after this function has returned.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        auto answers = std::make_shared<std::atomic<int>>(0);
        Invocation invocation;
        invocation.name = name;
        invocation.payload = std::move(payload);
        invocation.headers = std::move(headers);
        // Only the first answer may fulfil the promise, because a second `set_value` would throw.
        // The counter takes note of a further answer instead.
        invocation.responder = std::make_shared<Responder>([promise, answers](bool ok, const nlohmann::ordered_json& value) {
            if (answers->fetch_add(1) == 0)
                promise->set_value({ok, value});
        });
        dispatcher.handle(std::move(invocation));
        auto answer = future.get();
        EXPECT_EQ(answers->load(), 1);
        return answer;
    }

    App app;
};

// The bodies are made up for the tests, but the names must be rows of the command table, since
// binding any other name ends the program.
CommandHandlers handlers_for_test()
{
    CommandHandlers handlers;
    // A synchronous row with two required page arguments and a service.
    handlers.bind("set_secret", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // Arguments are decoded in this order and the first failure ends the handler. An empty
        // payload is therefore refused for `key`, and `value` is named only once `key` is good.
        auto key = OSTREL_TRY(call.arg<std::string>("key"));
        auto value = OSTREL_TRY(call.arg<std::string>("value"));
        return nlohmann::ordered_json{{"key", key}, {"value", value}};
    });
    // An asynchronous row with an optional whole number.
    handlers.bind("get_cost_summary", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto days = OSTREL_TRY(call.optional_arg<std::uint32_t>("days"));
        // The fallback of 30 lets a test tell an absent argument from a sent one: no `days` gives
        // 30, while 7 gives 7.
        return days ? nlohmann::ordered_json(*days) : nlohmann::ordered_json(30);
    });
    // A handler whose failure text must reach the page unchanged.
    handlers.bind("get_setting", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        OSTREL_TRY(call.arg<std::string>("key"));
        return fail("Open Settings → Models to load a model.");
    });
    // A refusal whose sentence follows a label and ends with the value the page sent.
    handlers.bind("index_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto path = OSTREL_TRY(call.arg<std::string>("filePath"));
        // The path comes last, after a colon and a space. The logging test relies on this shape:
        // it expects the warning to keep the sentence and to end in an ellipsis where the path
        // would follow.
        return fail("index_file: no frontmatter.id and no document_index entry, mint_if_missing=false: ", path);
    });
    // A row whose parameters are services only.
    handlers.bind("list_secrets", [](CommandCall&) -> Result<nlohmann::ordered_json> { return nlohmann::ordered_json::array(); });
    // Raw bytes with a header.
    handlers.bind("save_chat_attachment", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto body = OSTREL_TRY(call.raw_body());
        return nlohmann::ordered_json{{"size", body->size()}, {"mime", call.header("x-attachment-mime").value_or("")}};
    });
    // Two asynchronous rows that finish in the opposite order of their calls.
    handlers.bind("file_exists", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        // The sleep has to be clearly longer than the other handler needs, or the order of the two
        // answers would depend on scheduling.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return "slow";
    });
    handlers.bind("get_file_info", [](CommandCall&) -> Result<nlohmann::ordered_json> { return "fast"; });
    return handlers;
}

// The main loop runs on a thread of its own for these tests, standing in for the window's thread.
class RunningLoop {
public:
    // The thread's function captures the app rather than this object, so it reads no member while
    // the constructor is still at work.
    explicit RunningLoop(App& app) : m_app(app), m_thread([&app] { app.main_loop().run(); }) {}
    ~RunningLoop()
    {
        // The quit has to come before the join: `run` goes on until it is told to stop, and a join
        // alone would wait for ever.
        m_app.main_loop().quit();
        m_thread.join();
    }

private:
    App& m_app;
    std::thread m_thread;
};

TEST_F(DispatcherTest, NamesMatchExactly)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    // `list_secrets` is bound, and the first four names miss it by case, a trailing space, a
    // missing letter and an extra one. The refusal repeats the name as sent, so the empty name
    // gives two spaces in a row: "Command  not found".
    for (std::string name : {"List_secrets", "list_secrets ", "list_secret", "list_secretsx", "", "nope"}) {
        auto answer = call(dispatcher, name, nlohmann::ordered_json::object());
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.value, "Command " + name + " not found");
    }
    // A row of the table that no feature has bound yet is refused the same way.
    auto unbound = call(dispatcher, "get_document_details", nlohmann::ordered_json{{"path", "/x.md"}});
    EXPECT_EQ(unbound.value, "Command get_document_details not found");
}

TEST_F(DispatcherTest, ArgumentsDecodeByKeyWithRefusalTexts)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    // For an accepted call `expected` is the handler's result, for a refused one the whole refusal
    // text, so a change of wording fails the test too.
    struct Case {
        const char* name;
        nlohmann::ordered_json payload;
        bool ok;
        nlohmann::ordered_json expected;
    };
    const Case cases[] = {
        {"both present, extra members and service keys ignored",
         {{"key", "k"}, {"value", "v"}, {"secrets", "page-sent"}, {"other", 1}}, true, {{"key", "k"}, {"value", "v"}}},
        {"first missing key named first", nlohmann::ordered_json::object(), false,
         "invalid args `key` for command `set_secret`: command set_secret missing required key key"},
        {"second missing", {{"key", "k"}}, false,
         "invalid args `value` for command `set_secret`: command set_secret missing required key value"},
        {"wrong type", {{"key", 5}, {"value", "v"}}, false,
         "invalid args `key` for command `set_secret`: invalid type: integer `5`, expected a string"},
        {"null is not a string", {{"key", nullptr}, {"value", "v"}}, false,
         "invalid args `key` for command `set_secret`: invalid type: null, expected a string"},
    };
    for (const auto& test_case : cases) {
        // All cases go through one dispatcher, which also shows that a refused call does not
        // disturb the ones after it.
        auto answer = call(dispatcher, "set_secret", test_case.payload);
        EXPECT_EQ(answer.ok, test_case.ok) << test_case.name;
        EXPECT_EQ(answer.value, test_case.expected) << test_case.name;
    }
}

TEST_F(DispatcherTest, OptionalArgumentsTakeNullAsAbsent)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    EXPECT_EQ(call(dispatcher, "get_cost_summary", nlohmann::ordered_json::object()).value, 30);
    EXPECT_EQ(call(dispatcher, "get_cost_summary", nlohmann::ordered_json{{"days", nullptr}}).value, 30);
    EXPECT_EQ(call(dispatcher, "get_cost_summary", nlohmann::ordered_json{{"days", 7}}).value, 7);
    // Text that looks like a number is not converted, and the fraction below is not rounded;
    // either would hide a mistake of the page.
    auto wrong = call(dispatcher, "get_cost_summary", nlohmann::ordered_json{{"days", "7"}});
    EXPECT_EQ(wrong.value, "invalid args `days` for command `get_cost_summary`: invalid type: string \"7\", expected u32");
    auto fractional = call(dispatcher, "get_cost_summary", nlohmann::ordered_json{{"days", 1.5}});
    EXPECT_FALSE(fractional.ok);
}

TEST_F(DispatcherTest, RawBodies)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    // The dispatcher lets the bytes through to the handler. It is the first lookup by key that
    // fails, which is why the refusal names `key`.
    auto keyed = call(dispatcher, "set_secret", RawBytes{1, 2, 3});
    EXPECT_EQ(keyed.value, "invalid args `key` for command `set_secret`: command set_secret expected a value for key "
                           "key but the IPC call used a bytes payload");
    // This handler looks at no argument, so the kind of payload makes no difference to it.
    EXPECT_TRUE(call(dispatcher, "list_secrets", RawBytes{1, 2, 3}).ok);
    auto attachment = call(dispatcher, "save_chat_attachment", RawBytes{1, 2, 3, 4}, {{"x-attachment-mime", "image/png"}});
    EXPECT_EQ(attachment.value, (nlohmann::ordered_json{{"size", 4}, {"mime", "image/png"}}));
}

TEST_F(DispatcherTest, HandlerErrorsReachThePageUnchanged)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    auto answer = call(dispatcher, "get_setting", nlohmann::ordered_json{{"key", "x"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Open Settings → Models to load a model.");
}

TEST_F(DispatcherTest, ARefusalLeavesAWarningWithTheCommandAndNoArgumentValue)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    testing::LogCapture log;
    struct Case {
        const char* name;
        nlohmann::ordered_json payload;
        const char* line;
    };
    // Where a payload carries the marker SECRET, the loop below can search the log for it. In the
    // second row `key` decodes well and the number in `value` causes the refusal, so the marker
    // sits in an argument that was not at fault. In the third the marker is in the faulty value,
    // which the refusal sent to the page would quote.
    const Case cases[] = {
        {"get_setting", {{"key", "x"}}, "ostrel_lib: command get_setting refused: Open Settings → Models to load a model."},
        {"set_secret", {{"key", "sk-SECRET-VALUE"}, {"value", 12345}},
         "ostrel_lib: command set_secret refused: invalid args `value` for command `set_secret` …"},
        {"get_cost_summary", {{"days", "SECRET-DAYS"}}, "ostrel_lib: command get_cost_summary refused: invalid args `days` for command `get_cost_summary` …"},
        {"index_file", {{"filePath", "/home/SECRET/note.md"}, {"mintIfMissing", false}},
         "ostrel_lib: command index_file refused: index_file: no frontmatter.id and no document_index entry, mint_if_missing=false …"},
    };
    for (const auto& test_case : cases) {
        // Without this, a warning from an earlier case could satisfy the check of a later one.
        log.clear();
        EXPECT_FALSE(call(dispatcher, test_case.name, test_case.payload).ok) << test_case.name;
        EXPECT_TRUE(log.contains(test_case.line)) << test_case.name << ": " << ::testing::PrintToString(log.lines());
        // Every captured line is searched, not just the warning, so a value that slips into some
        // other message fails the test as well.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
    // A call that succeeds leaves no warning.
    log.clear();
    EXPECT_TRUE(call(dispatcher, "list_secrets", nlohmann::ordered_json::object()).ok);
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
}

TEST_F(DispatcherTest, AsynchronousCallsFinishInTheirOwnOrder)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    std::mutex order_mutex;
    std::vector<std::string> order;
    std::promise<void> both;
    std::atomic<int> done{0};
    // The slow command is delivered first, so an answer in order of delivery would read slow,
    // fast. Neither handler reads an argument, and so no payload is set.
    for (const char* name : {"file_exists", "get_file_info"}) {
        Invocation invocation;
        invocation.name = name;
        invocation.responder = std::make_shared<Responder>([&](bool, const nlohmann::ordered_json& value) {
            // The two responders may run on different threads, so the lock guards the list. The
            // promise is fulfilled after the second entry has been added, so the list is complete
            // when the wait below ends.
            std::lock_guard lock(order_mutex);
            order.push_back(value.get<std::string>());
            if (++done == 2)
                both.set_value();
        });
        dispatcher.deliver(std::move(invocation));
    }
    both.get_future().wait();
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(DispatcherTest, AnAsynchronousCallDoesNotWaitForTheMainThread)
{
    RunningLoop loop(app);
    Dispatcher dispatcher(app, handlers_for_test());
    // The main thread is held until the asynchronous call has answered; were the call passed through
    // the main thread, it could not answer and the main thread would stay held.
    auto answered = std::make_shared<std::promise<void>>();
    auto answered_future = answered->get_future().share();
    std::promise<bool> main_thread_saw;
    auto main_thread_result = main_thread_saw.get_future();
    // The time limit turns a deadlock into a failed expectation: if the call had to pass through
    // the held main thread, the wait would end after 30 seconds with false instead of hanging the
    // test.
    app.main_loop().post([&main_thread_saw, answered_future] {
        main_thread_saw.set_value(answered_future.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    });
    Invocation invocation;
    invocation.name = "get_file_info";
    invocation.responder = std::make_shared<Responder>([answered](bool, const nlohmann::ordered_json&) { answered->set_value(); });
    dispatcher.deliver(std::move(invocation));
    // Blocks until the task on the main thread has finished waiting, so its result is known here.
    EXPECT_TRUE(main_thread_result.get());
}

TEST_F(DispatcherTest, AnAsynchronousCallRunsOnTheDeliveringThreadOnlyWhenThatThreadWaitsForIt)
{
    RunningLoop loop(app);
    CommandHandlers handlers;
    // The handler reports the thread it runs on as its result. A thread id can be written to a
    // stream, which gives text that fits into JSON and can be compared with the id of the test's
    // own thread.
    handlers.bind("get_file_info", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        std::ostringstream id;
        id << std::this_thread::get_id();
        return id.str();
    });
    Dispatcher dispatcher(app, std::move(handlers));
    std::ostringstream own_id;
    own_id << std::this_thread::get_id();
    for (bool waiting : {true, false}) {
        auto ran_on = std::make_shared<std::promise<std::string>>();
        Invocation invocation;
        invocation.name = "get_file_info";
        // Tells the dispatcher whether the delivering thread has nothing to do but wait. Running
        // the handler there is then harmless, whereas a thread that does not wait would be held up
        // by it.
        invocation.delivered_by_waiting_thread = waiting;
        invocation.responder = std::make_shared<Responder>(
            [ran_on](bool, const nlohmann::ordered_json& value) { ran_on->set_value(value.get<std::string>()); });
        auto answer = ran_on->get_future();
        dispatcher.deliver(std::move(invocation));
        if (waiting) {
            // Answered before deliver returned, on this very thread: no hand-off to the pool.
            ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
            EXPECT_EQ(answer.get(), own_id.str());
        } else {
            // The answer may not be there yet when `deliver` returns in this case, so `get` waits
            // for it.
            EXPECT_NE(answer.get(), own_id.str()) << "a caller that does not wait has it run on the pool";
        }
    }
}

// No main loop runs in this test, so an answer that needed the main thread would never arrive and
// the calls would block.
TEST_F(DispatcherTest, AHandlerMayWriteItsResultAsJsonText)
{
    CommandHandlers handlers;
    handlers.bind_json_text("search_workspace_files", [](CommandCall& call) -> Result<JsonText> {
        auto query = OSTREL_TRY(call.arg<std::string>("query"));
        if (query.empty())
            return fail("Nothing to search for.");
        // In pieces, as a long answer is written: they arrive as one text.
        return JsonText(std::vector<std::string>{"[{\"b\":1,", "\"a\":\"" + query, "\"}]"});
    });
    Dispatcher dispatcher(app, std::move(handlers));
    // Through a responder that takes values only, the text arrives parsed, its keys in order.
    const auto found = call(dispatcher, "search_workspace_files", nlohmann::ordered_json{{"query", "x"}});
    EXPECT_TRUE(found.ok);
    // The three pieces join into one array with one object. Having `b` before `a` is deliberate: a
    // JSON type that sorts its keys would turn them round and fail here.
    EXPECT_EQ(found.value.dump(), "[{\"b\":1,\"a\":\"x\"}]");
    const auto refused = call(dispatcher, "search_workspace_files", nlohmann::ordered_json{{"query", ""}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Nothing to search for.");
    const auto missing = call(dispatcher, "search_workspace_files", nlohmann::ordered_json::object());
    EXPECT_FALSE(missing.ok);

    // Through one that takes text, it arrives as written.
    auto text = std::make_shared<std::promise<std::string>>();
    auto text_future = text->get_future();
    Invocation invocation;
    invocation.name = "search_workspace_files";
    invocation.payload = nlohmann::ordered_json{{"query", "y"}};
    // The prefix marks the wrong route: had the text been parsed and sent as a value, the result
    // would begin with "value " and the comparison below would fail.
    invocation.responder = std::make_shared<Responder>([text](bool, const nlohmann::ordered_json& value) { text->set_value("value " + value.dump()); },
                                                       [text](JsonText&& json_text) { text->set_value(std::move(json_text).joined()); });
    dispatcher.handle(std::move(invocation));
    EXPECT_EQ(text_future.get(), "[{\"b\":1,\"a\":\"y\"}]");
}

TEST(CommandHandlersTest, BindingOutsideTheTableIsAProgrammingError)
{
    CommandHandlers handlers;
    // A death test runs its statement in a child process, so the failed bind leaves this process
    // and its handlers as they were.
    EXPECT_DEATH(handlers.bind("not_a_command", [](CommandCall&) -> Result<nlohmann::ordered_json> { return nullptr; }),
                 "unknown command");
    // This bind happens in the test process itself and has to succeed, as the duplicate below
    // needs a first binding to collide with.
    handlers.bind("clipboard_has_text", [](CommandCall&) -> Result<nlohmann::ordered_json> { return true; });
    EXPECT_DEATH(handlers.bind("clipboard_has_text", [](CommandCall&) -> Result<nlohmann::ordered_json> { return true; }),
                 "bound twice");
}

TEST(ResponderTest, AnswersOnceAndRejectsWhenDropped)
{
    std::vector<std::pair<bool, nlohmann::ordered_json>> seen;
    {
        Responder responder([&](bool ok, const nlohmann::ordered_json& value) { seen.emplace_back(ok, value); });
        responder.resolve(1);
        responder.reject("late");
    }
    {
        // Nothing answers this responder, so its destruction at the brace must reject the call;
        // otherwise the page would wait for ever.
        Responder dropped([&](bool ok, const nlohmann::ordered_json& value) { seen.emplace_back(ok, value); });
    }
    // One entry comes from each responder. A third would mean that the late reject got through, or
    // that an answered responder rejected again when destroyed. The check is an ASSERT because the
    // lines below index into the list.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<bool, nlohmann::ordered_json>{true, 1}));
    EXPECT_FALSE(seen[1].first);
}

TEST(ResponderTest, JsonTextIsAnAnswerLikeAnyOther)
{
    std::vector<std::string> seen;
    {
        Responder responder([&](bool ok, const nlohmann::ordered_json& value) { seen.push_back((ok ? "value " : "refusal ") + value.dump()); },
                            [&](JsonText&& text) { seen.push_back("text " + std::move(text).joined()); });
        // Text counts as the one answer, so the value and the rejection after it are dropped. The
        // next block turns the order round: there the value wins and the text is dropped.
        responder.resolve(JsonText(std::vector<std::string>{"[1", ",2]"}));
        responder.resolve(3);
        responder.reject("late");
    }
    {
        Responder responder([&](bool ok, const nlohmann::ordered_json& value) { seen.push_back((ok ? "value " : "refusal ") + value.dump()); },
                            [&](JsonText&& text) { seen.push_back("text " + std::move(text).joined()); });
        responder.resolve(4);
        responder.resolve(JsonText{"[5]"});
    }
    {
        Responder values_only([&](bool ok, const nlohmann::ordered_json& value) { seen.push_back((ok ? "value " : "refusal ") + value.dump()); });
        // Without a callback for text, the pieces are joined and parsed. The dump shows it: the
        // spaces of the written text are gone, while `z` still comes before `a`.
        values_only.resolve(JsonText(std::vector<std::string>{"{\"z\": 1, ", "\"a\": [true]}"}));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"text [1,2]", "value 4", "value {\"z\":1,\"a\":[true]}"}));
}

} // namespace
} // namespace ostrel
