// The local engine's commands on the build's llama-server and the tiny chat model: the status
// before and after a load, load and unload (also one overtaking a load), a server killed from
// outside, the warm-up, the choice of chat model, and the apply commands of the engine settings.

#include <future>

#include <signal.h>

#include "commands/local_engine_fixture.hpp"
#include "platform/process_table.hpp"

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

// Drives the local engine through its commands and compares the answers with the recorded status
// events and, where needed, the log and the server process itself. Each test calls start() first,
// since it creates the dispatcher, the database and the engine handles. events->take() empties the
// recorder, so each comparison covers only what was sent since the last take, and moving a take
// changes what later checks see. Commands that load in the background answer before the load is
// done, so those tests wait for the event count to reach two. Engine settings are stored with
// set_setting and reach the engine through a later apply or warm-up command.
std::string proc_cmdline(pid_t pid)
{
    auto text = read_text("/proc/" + std::to_string(pid) + "/cmdline");
    // The kernel ends each argument with a NUL. As spaces they let a flag and its value be
    // searched for as one piece, such as " --device none ", even at the end of the line.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

TEST_F(LocalEngineCommandsTest, StatusBeforeAndAfterALoadAndALoadOfTheRunningModelReusesIt)
{
    start();
    EXPECT_EQ(ok("local_engine_status"),
              nlohmann::json::parse(R"({"backend":"llamacpp","health":"stopped","current_model":null,"capabilities":null,
                                        "models":[],"preferred_model":null,"last_error":null})"));

    // Installed only now, because the status above expects an empty model list.
    install_chat("tiny-chat");
    auto loaded = ok("load_local_model", {{"modelId", "tiny-chat"}});
    EXPECT_EQ(loaded["id"], "tiny-chat");
    EXPECT_EQ(loaded["display_name"], "Tiny tiny-chat");
    EXPECT_EQ(loaded["context_length"], 8192);
    EXPECT_EQ(loaded["param_billions"], 0.002);
    EXPECT_FALSE(loaded.contains("active_param_billions"));
    // The port differs from run to run, so only the form is fixed. regex_match needs the whole
    // string to fit, so a trailing slash would fail.
    EXPECT_TRUE(std::regex_match(loaded["base_url"].get<std::string>(), std::regex(R"(http://127\.0\.0\.1:\d+)")));
    // Read without waiting: the load command answers only after both events were sent.
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-chat"),
                                                        status_event("ready", "tiny-chat")}));

    // The status must repeat the load's answer as a whole, base_url included.
    auto status = ok("local_engine_status");
    EXPECT_EQ(status["health"], "ready");
    EXPECT_EQ(status["current_model"], loaded);
    EXPECT_EQ(status["capabilities"], nlohmann::json::parse(R"({"supports_tools":false,"supports_thinking":false,
                                                               "context_length":8192})"));
    // ASSERT guards the models[0] reads below.
    ASSERT_EQ(status["models"].size(), 1u);
    const auto gguf = (models_dir() / "tiny-chat" / "F16.gguf").string();
    EXPECT_EQ(status["models"][0]["path"], gguf);
    EXPECT_EQ(status["models"][0]["quant"], "F16");
    EXPECT_EQ(status["models"][0]["downloaded"], true);
    EXPECT_EQ(status["preferred_model"], nullptr);
    EXPECT_EQ(status["last_error"], nullptr);

    // The compared answer includes the port in base_url, and the empty event list below shows that
    // no start took place.
    EXPECT_EQ(ok("load_local_model", {{"modelId", "tiny-chat"}}), loaded) << "the same server";
    EXPECT_TRUE(events->take().empty());

    // The running model's files gone: still shown, without capabilities.
    std::filesystem::remove(models_dir() / "tiny-chat" / "F16.json");
    // Removing the sidecar F16.json is enough: F16.gguf is still on disk, yet the model leaves the
    // list and the capabilities become null. The running server is not touched.
    status = ok("local_engine_status");
    EXPECT_EQ(status["current_model"], loaded);
    EXPECT_EQ(status["capabilities"], nullptr);
    EXPECT_EQ(status["models"], nlohmann::json::array());

    // An unknown id is refused with the full text shown to the user; for a missing key only the
    // telling part of the message is compared.
    EXPECT_EQ(refused("load_local_model", {{"modelId", "nope"}}), "model 'nope' is not downloaded — open Settings → Models");
    EXPECT_NE(refused("load_local_model", nlohmann::json::object()).find("missing required key modelId"), std::string::npos);
}

TEST_F(LocalEngineCommandsTest, UnloadAlwaysReportsStoppedAndOvertakesALoadThatIsStarting)
{
    start();
    EXPECT_EQ(ok("unload_local_model"), nullptr);
    EXPECT_EQ(events->take(), std::vector<std::string>{status_event("stopped")}) << "also when nothing ran";

    install_chat("tiny-chat");
    // Must exist before the load starts, because both the spawn line and the server's pid are read
    // from it.
    LogCapture log;
    // call() blocks until the answer is there, so the load needs a thread of its own for the
    // unload to overtake it from this one.
    auto loading = std::async(std::launch::async, [&] { return call("load_local_model", {{"modelId", "tiny-chat"}}); });
    // Waits until the server is being spawned. Without this the unload could run before the load
    // had begun, and the load would then succeed.
    ASSERT_TRUE(eventually([&] { return log.contains("[chat-engine] spawning sidecar on port "); }, 30s));
    EXPECT_EQ(ok("unload_local_model"), nullptr);
    auto answer = loading.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.refusal(), "load superseded");
    // The overtaken load sends neither "ready" nor a second "stopped".
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-chat"), status_event("stopped")}));
    auto status = ok("local_engine_status");
    EXPECT_EQ(status["health"], "stopped");
    EXPECT_EQ(status["current_model"], nullptr);
    // Read after loading.get(), when the overtaken load has given its answer and its pid line can
    // be expected in the log.
    auto pid = last_server_pid(log);
    ASSERT_TRUE(pid);
    // Polled, since the process may end a little after the commands have answered.
    EXPECT_TRUE(eventually([&] { return !platform::read_process(*pid); })) << "the new server was left running";

    // A load after an overtaken one has to work again. Its events are dropped so that the next
    // take holds only those of the unload.
    ok("load_local_model", {{"modelId", "tiny-chat"}});
    events->take();
    EXPECT_EQ(ok("unload_local_model"), nullptr);
    EXPECT_EQ(events->take(), std::vector<std::string>{status_event("stopped")});
    EXPECT_EQ(ok("local_engine_status")["current_model"], nullptr);
}

TEST_F(LocalEngineCommandsTest, AServerKilledFromOutsideIsReportedUnhealthy)
{
    // With the death check an hour away, the engine's own supervision does not get to the dead
    // server first, so "unhealthy" has to come from the status command.
    start(/*slow_supervision=*/true);
    install_chat("tiny-chat");
    LogCapture log;
    auto loaded = ok("load_local_model", {{"modelId", "tiny-chat"}});
    auto pid = last_server_pid(log);
    ASSERT_TRUE(pid);
    // A result of 0 means the signal was sent, so the pid taken from the log did belong to a
    // process.
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return ok("local_engine_status")["health"] == "unhealthy"; }));
    auto status = ok("local_engine_status");
    EXPECT_EQ(status["current_model"], loaded) << "the model and its address are still shown";
    EXPECT_EQ(status["last_error"], nullptr) << "the engine itself has not noticed yet";
}

TEST_F(LocalEngineCommandsTest, WarmUpLoadsTheBestInstalledModelInTheBackground)
{
    start();
    LogCapture log;
    // The command answers null even though no model is installed; the failure shows up only in the
    // log.
    EXPECT_EQ(ok("warm_local_engine"), nullptr);
    ASSERT_TRUE(eventually([&] { return log.contains("warm_local_engine: background load failed: "); }));
    EXPECT_TRUE(log.contains("ostrel_lib::commands::local_engine: warm_local_engine: background load failed: no chat "
                             "model is downloaded — open Settings → Models to download one"));
    // A load that finds no model fails before "starting" is sent.
    EXPECT_TRUE(events->take().empty());

    // A preferred model that was deleted: the warning, and the first installed chat model instead.
    install_chat("tiny-chat");
    // An installed model that is not for chat, which the fallback has to pass over in favour of
    // tiny-chat.
    install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-embed"});
    set_setting("local_chat_model", "deleted");
    // "0" means never unload, which the idle limit below shows as no value. The warm-up itself has
    // to apply it, as no apply command is called here.
    set_setting("local_idle_unload_minutes", "0");
    EXPECT_EQ(ok("warm_local_engine"), nullptr);
    // count() leaves the events in place, so take() runs only once both have arrived and cannot
    // split the pair.
    ASSERT_TRUE(eventually([&] { return events->count() == 2; }, 30s));
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-chat"),
                                                        status_event("ready", "tiny-chat")}));
    EXPECT_TRUE(log.contains("preferred chat model 'deleted' is not installed — falling back"));
    EXPECT_EQ(chat->idle_limit(), std::nullopt) << "the settings were applied";

    // The preferred model replaces the running one.
    install_chat("tiny-other");
    set_setting("local_chat_model", "tiny-other");
    EXPECT_EQ(ok("warm_local_engine"), nullptr);
    ASSERT_TRUE(eventually([&] { return events->count() == 2; }, 30s));
    // The switch sends no "stopped" for the old model, just the two events of the new one.
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-other"),
                                                        status_event("ready", "tiny-other")}));
    // Warming what already runs changes nothing.
    EXPECT_EQ(ok("warm_local_engine"), nullptr);
    // There is no event to wait for when nothing should happen, so a wrongly started load gets 300
    // ms to show itself before the check.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(events->take().empty());
}

TEST_F(LocalEngineCommandsTest, ChoosingAChatModelChecksSavesAndLoadsItAndNullClearsTheChoice)
{
    start();
    install_chat("tiny-chat");
    install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-embed"});

    struct Refusal {
        // Held as json so that it goes into the arguments unchanged and can be dumped for the
        // trace.
        nlohmann::json model_id;
        const char* text;
    };
    // An empty string counts as an id that is not installed and is refused; it does not clear the
    // choice as null does further down.
    for (const auto& c : {Refusal{"nope", "model 'nope' is not downloaded"}, Refusal{"", "model '' is not downloaded"},
                          Refusal{"tiny-embed", "model 'tiny-embed' is not a chat model"}}) {
        SCOPED_TRACE(c.model_id.dump());
        EXPECT_EQ(refused("set_local_chat_model", {{"modelId", c.model_id}}), c.text);
        // No value means that the row does not exist, which differs from the empty string left
        // behind by clearing.
        EXPECT_EQ(setting("local_chat_model"), std::nullopt) << "nothing saved";
        EXPECT_EQ(chat->preferred_chat_model(), std::nullopt);
    }

    // A number already fails when the arguments are read, so the message speaks of the type and
    // not of a model.
    EXPECT_NE(refused("set_local_chat_model", {{"modelId", 42}}).find("invalid type: integer `42`"), std::string::npos);

    EXPECT_EQ(ok("set_local_chat_model", {{"modelId", "tiny-chat"}}), nullptr);
    EXPECT_EQ(setting("local_chat_model"), "tiny-chat");
    EXPECT_EQ(chat->preferred_chat_model(), "tiny-chat");
    // The command saves the choice and answers before the model is ready, hence the wait.
    ASSERT_TRUE(eventually([&] { return events->count() == 2; }, 30s)) << "the background load";
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-chat"),
                                                        status_event("ready", "tiny-chat")}));
    EXPECT_EQ(ok("local_engine_status")["preferred_model"],
              nlohmann::json::parse(R"({"id":"tiny-chat","display_name":"Tiny tiny-chat"})"));

    // Choosing what runs loads nothing new.
    EXPECT_EQ(ok("set_local_chat_model", {{"modelId", "tiny-chat"}}), nullptr);
    // As in the warm-up test, a stray load gets time to send an event.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(events->take().empty());

    // Null, or no key at all, clears the choice; the running model stays.
    for (const auto& args : {nlohmann::json{{"modelId", nullptr}}, nlohmann::json::object()}) {
        SCOPED_TRACE(args.dump());
        // Set anew in each round, since the round before cleared it. The stored row and the
        // engine's own copy are separate: set_setting writes only the row, so the handle is set by
        // hand.
        set_setting("local_chat_model", "tiny-chat");
        chat->set_preferred_chat_model("tiny-chat");
        EXPECT_EQ(ok("set_local_chat_model", args), nullptr);
        // Clearing stores an empty string and does not remove the row.
        EXPECT_EQ(setting("local_chat_model"), "");
        EXPECT_EQ(chat->preferred_chat_model(), std::nullopt);
        auto status = ok("local_engine_status");
        EXPECT_EQ(status["preferred_model"], nullptr);
        EXPECT_EQ(status["health"], "ready");
    }
    EXPECT_TRUE(events->take().empty());
}

TEST_F(LocalEngineCommandsTest, IdleUnloadSettingValuesReachTheEngine)
{
    start();
    using std::chrono::minutes;
    struct Case {
        std::optional<std::string> stored; // none: no row
        std::optional<minutes> limit;      // none: never unload
    };
    // Whole minutes from 0 to 10080 (seven days) are taken, with 0 as never. One more, 10081,
    // falls back to 30, as do a negative number, letters and empty text. Spaces around the number
    // and a leading plus are accepted: " 15 " gives 15.
    const Case cases[] = {
        {"0", std::nullopt},     {"10080", minutes(10080)}, {"10081", minutes(30)}, {"-5", minutes(30)},
        {"abc", minutes(30)},    {"", minutes(30)},         {" 15 ", minutes(15)},  {"+15", minutes(15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<none>"));
        // One minute is a limit that no row expects, so a command that left the engine unchanged
        // would fail in every row.
        chat->set_idle_limit(minutes(1));
        set_setting("local_idle_unload_minutes", *c.stored);
        EXPECT_EQ(ok("apply_local_idle_unload"), nullptr);
        EXPECT_EQ(chat->idle_limit(), c.limit);
    }
}

TEST_F(LocalEngineCommandsTest, ContextWindowChangesRestartTheRunningModelOnlyWhenTheWindowChanges)
{
    start();
    EXPECT_EQ(ok("apply_local_context_window"), nullptr) << "nothing runs";
    install_chat("tiny-chat");
    ok("load_local_model", {{"modelId", "tiny-chat"}});
    events->take();
    // Starts after the load, so that the "unchanged" line can come only from the apply below.
    LogCapture log;

    // "Manual" with a capital letter is not manual; auto gives this model's 8192 again.
    set_setting("local_context_window_mode", "Manual");
    set_setting("local_context_window_value", "4096");
    EXPECT_EQ(ok("apply_local_context_window"), nullptr);
    // The mode is compared with its letter case, so the stored 4096 is not used either.
    EXPECT_EQ(chat->context_setting(), "auto");
    EXPECT_TRUE(log.contains("[chat-engine] context window unchanged (8192) — skipping reload"));
    EXPECT_TRUE(events->take().empty());

    // Only the mode is written; the value 4096 is still stored from before.
    set_setting("local_context_window_mode", "manual");
    EXPECT_EQ(ok("apply_local_context_window"), nullptr);
    // Read without waiting: the apply command answers only after the restarted server is ready.
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-chat"),
                                                        status_event("ready", "tiny-chat")}));
    EXPECT_EQ(ok("local_engine_status")["current_model"]["context_length"], 4096);
}

TEST_F(LocalEngineCommandsTest, ARuntimeDeviceChangeRestartsTheServerWithTheNewFlags)
{
    start();
    install_chat("tiny-chat");
    LogCapture log;
    ok("load_local_model", {{"modelId", "tiny-chat"}});
    // Kept to compare with the pid after the restart; last_server_pid gives the latest one in the
    // log.
    auto first = last_server_pid(log);
    ASSERT_TRUE(first);
    EXPECT_NE(proc_cmdline(*first).find(" --device none "), std::string::npos);
    events->take();

    // Spaces and capital letters are accepted here, unlike in the context window mode, where
    // "Manual" does not count as manual.
    set_setting("local_runtime_device", " AUTO ");
    EXPECT_EQ(ok("apply_local_runtime_device"), nullptr);
    EXPECT_EQ(events->take(), (std::vector<std::string>{status_event("starting", "tiny-chat"),
                                                        status_event("ready", "tiny-chat")}));
    auto second = last_server_pid(log);
    ASSERT_TRUE(second);
    // A different pid proves that a new process was started and that the old one was not just told
    // of the change.
    EXPECT_NE(*second, *first);
    EXPECT_NE(proc_cmdline(*second).find(" -ngl 99 "), std::string::npos) << proc_cmdline(*second);
    // One apply command updates both engines, the embedding handle as well as the chat handle.
    EXPECT_TRUE(std::holds_alternative<engine::RuntimeDeviceAuto>(embed->runtime_device()));

    // Auto again, or a pinned device, has the same flags: stored, nothing restarted.
    for (const char* same : {"auto", R"({"device":{"backend":"cuda","name":"GPU","id":"0"}})"}) {
        set_setting("local_runtime_device", same);
        EXPECT_EQ(ok("apply_local_runtime_device"), nullptr);
    }
    EXPECT_TRUE(events->take().empty());
    // The last pid in the log is still the second server's, so neither of the two values started
    // another one.
    EXPECT_EQ(last_server_pid(log), second);
    // The record is the last value of the loop. Both handles hold it although no server was
    // restarted.
    EXPECT_TRUE(std::holds_alternative<engine::RuntimeDeviceRecord>(chat->runtime_device()));
    EXPECT_TRUE(std::holds_alternative<engine::RuntimeDeviceRecord>(embed->runtime_device()));
}

} // namespace
} // namespace ostrel::testing
