// The chat engine with the build's llama-server on the tiny model: a load reaching "ready" with the
// context the server reports, reuse, recovery after kill -9, an unload overtaking a load, the idle
// unload (none while a request is held), start failures and memory refusal, the status events in
// order; and the command line with its prompt-cache size.

#include "engine/chat_supervision.hpp"
#include "engine/llama_server.hpp"

#include <fstream>
#include <future>
#include <regex>

#include <sys/stat.h>

#include "engine_fixture.hpp"
#include "platform/process_table.hpp"
#include "support/gguf_writer.hpp"
#include "support/log_capture.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::EngineTest;
using ostrel::testing::TinyModelInstall;
using namespace std::chrono_literals;

// Collects the status events that the engine sends to the app. A test may read the list while
// another thread is still delivering, so each access to m_events takes the mutex.
class StatusRecorder final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        // Sinks receive events by name. Dropping the others lets the tests compare the whole list
        // with exactly the status changes they expect.
        if (event != kEngineStatusEvent)
            return;
        std::lock_guard lock(m_mutex);
        // The payload is kept as text. ordered_json keeps insertion order, so a later string
        // comparison checks the order of the fields as well as their values.
        m_events.push_back(payload.dump());
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        // The exchange leaves an empty list behind, so each take() returns just the events since
        // the previous one and a test can check its steps one at a time.
        return std::exchange(m_events, {});
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy and clears nothing, which is what a polling loop needs: take() in such a
        // loop would throw away the events it is counting.
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Builds the text StatusRecorder stores for one event. The keys must be added in the order role,
// health, model, error, or the comparison fails. A null argument leaves its key out instead of
// writing null: status("stopped") gives {"role":"chat","health":"stopped"}.
std::string status(const char* health, const char* model = nullptr, const char* error = nullptr)
{
    nlohmann::ordered_json event{{"role", "chat"}, {"health", health}};
    if (model)
        event["model"] = model;
    if (error)
        event["error"] = error;
    return event.dump();
}

// The program's clock, shortened.
ChatEngineTimings quick_timings()
{
    return ChatEngineTimings{std::chrono::milliseconds(20),
                             {std::chrono::milliseconds(10), std::chrono::milliseconds(20), std::chrono::milliseconds(40)},
                             std::chrono::milliseconds(20)};
}

platform::SystemMemoryQuery memory_of(std::uint64_t total_gb, std::uint64_t available_gb)
{
    // The shift turns gigabytes into bytes, so 64 becomes 68,719,476,736. The capture is by value
    // because the engine calls the query after memory_of has returned.
    return [=] { return Result<platform::SystemMemory>(platform::SystemMemory{total_gb << 30, available_gb << 30}); };
}

std::optional<pid_t> server_pid(const std::string& log_line_text)
{
    // The match refers into log_line_text instead of copying it, so the group has to be read while
    // that string is alive. A line without the pid message gives nullopt, which lets running_pid
    // pass over it.
    std::smatch match;
    if (!std::regex_search(log_line_text, match, std::regex(R"(sidecar pid (\d+) assigned)")))
        return std::nullopt;
    return static_cast<pid_t>(std::stol(match[1].str()));
}

// Holds the engine and the recorder for one test. The engine is made by the test and not by the
// fixture, so that models, the failing program or the memory figures can be set up first.
class ChatLoadTest : public EngineTest {
protected:
    std::shared_ptr<ChatEngineHandle> make_engine(platform::SystemMemoryQuery memory = memory_of(64, 32))
    {
        // The sink is added before the engine exists, so the very first "starting" event is
        // already recorded.
        app().add_event_sink(events);
        engine = std::make_shared<ChatEngineHandle>(app(), quick_timings(), std::move(memory));
        return engine;
    }
    pid_t running_pid(const ostrel::testing::LogCapture& log)
    {
        // Later matches overwrite earlier ones, so the result is the most recently started server.
        // After a recovery this is the new process, and after a reuse it is still the old one.
        std::optional<pid_t> pid;
        for (const auto& line : log.lines())
            if (auto found = server_pid(line))
                pid = found;
        EXPECT_TRUE(pid);
        return pid.value_or(-1);
    }
    // A program standing in for the server that prints `output` and exits.
    void use_failing_program(const std::string& output)
    {
        auto script = home() / "failing-server";
        // The text goes to stderr, where the engine picks it up as the server's last output. It
        // sits in single quotes for the shell, so `output` must not contain one. The temporary
        // stream closes the file at the end of this statement; a script still open for writing
        // could not be executed.
        std::ofstream(script) << "#!/bin/sh\necho '" << output << "' >&2\nexit 1\n";
        ::chmod(script.c_str(), 0755);
        use_program(script);
    }

    std::shared_ptr<StatusRecorder> events = std::make_shared<StatusRecorder>();
    std::shared_ptr<ChatEngineHandle> engine;
};

TEST_F(ChatLoadTest, ALoadReachesReadyWithTheServersContextAndASecondEnsureReusesIt)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    make_engine();
    ostrel::testing::LogCapture log;
    auto loaded = ensure_chat_model_loaded(engine, "tiny-chat");
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->model_id, "tiny-chat");
    EXPECT_EQ(loaded->display_name, "Tiny tiny-chat");
    EXPECT_EQ(loaded->architecture, "llama");
    EXPECT_EQ(loaded->n_ctx, 8192U) << "auto for a tiny model is 16384, at most the model's 8192";
    EXPECT_EQ(engine->running_context_size(), loaded->n_ctx);
    EXPECT_EQ(engine->chat_server_base_url()->base_url, loaded->base_url);
    // Besides checking the order, this empties the recorder, so the later checks for no events
    // cover only the reuse and the refused models.
    EXPECT_EQ(events->take(), (std::vector<std::string>{status("starting", "tiny-chat"), status("ready", "tiny-chat")}));
    // The 64 GB from memory_of give the 6144 MiB cache, as in the 64 GB row of the command-line
    // test below. The expected text stops before the port, which differs from run to run.
    EXPECT_TRUE(log.contains("-c 8192 --device none --flash-attn on --jinja --no-webui --cache-ram 6144 "
                             "--ctx-checkpoints 8 --host 127.0.0.1 --port "));
    // The estimate itself is left out: this line checks the text before it and the next check the
    // text after it.
    EXPECT_TRUE(log.contains("[chat-engine] loaded 'tiny-chat' (ctx 8192 enforced, spawned -c 8192, cache-ram 6144 MiB, est "));
    EXPECT_TRUE(log.contains(" GB from header)"));
    auto pid = running_pid(log);

    // The server answers with its key.
    auto props = sidecar_get(*engine->chat_server_base_url(), "/props");
    auto reply = send_http(props);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);

    auto again = ensure_chat_model_loaded(engine, "tiny-chat");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *loaded);
    EXPECT_TRUE(events->take().empty()) << "a reuse changes no status";
    // A second server would have logged a newer pid, and running_pid would return that one.
    EXPECT_EQ(running_pid(log), pid);

    // Models that cannot be chat models change nothing.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "embed"});
    // Installed without a role, this model is refused. The refusal must leave the running model
    // alone, so the checks below still find no event and a ready engine.
    EXPECT_EQ(ensure_chat_model_loaded(engine, "embed").error().message(), "model 'embed' is not a chat model");
    EXPECT_EQ(ensure_chat_model_loaded(engine, "nope").error().message(),
              "model 'nope' is not downloaded — open Settings → Models");
    EXPECT_TRUE(events->take().empty());
    EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Ready);

    engine->unload_chat_engine();
    // The process may take a moment to disappear from the process table, hence the polling.
    EXPECT_TRUE(eventually([&] { return !platform::read_process(pid); }));
    EXPECT_EQ(events->take(), std::vector<std::string>{status("stopped")});
}

TEST_F(ChatLoadTest, AModelBelowTheFloorRunsAtItsOwnMaximumAndAnUnknownOneAtTheFilesOwn)
{
    // 2048 lies below the floor of 4096. The model's own maximum wins over the floor, so the
    // setting of 6000 ends at 2048 and not at 4096.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "small", .role = "chat", .context_length = 2048});
    // A recorded length of 0 stands for unknown. It must not be used as a ceiling, which would
    // clamp 6000 down to 0; the check for " -c 0 " below guards against that.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "unknown", .role = "chat", .context_length = 0});
    make_engine();
    engine->set_context_setting("6000");
    ostrel::testing::LogCapture log;
    auto small = ensure_chat_model_loaded(engine, "small");
    ASSERT_TRUE(small) << small.error().message();
    EXPECT_EQ(small->n_ctx, 2048U);
    EXPECT_TRUE(log.contains("Manual context_window=6000 clamped to 2048 (floor=4096, ceiling=2048)"));

    // The engine still runs "small" here, so this load also covers the change from one model to
    // another.
    auto unknown = ensure_chat_model_loaded(engine, "unknown");
    ASSERT_TRUE(unknown) << unknown.error().message();
    EXPECT_TRUE(log.contains(" -c 6000 --device none ")) << "the maximum comes from the file's header";
    EXPECT_FALSE(log.contains(" -c 0 "));
    // The server rounds the context up; the budgets follow what it enforces.
    EXPECT_EQ(unknown->n_ctx, 6144U);
    EXPECT_EQ(engine->running_context_size(), 6144U);
    EXPECT_TRUE(log.contains("[chat-engine] server enforces n_ctx 6144 (spawned -c 6000) — budgeting against 6144"));
    engine->unload_chat_engine();
}

TEST_F(ChatLoadTest, AKilledServerIsReportedAndRecovered)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    make_engine();
    ostrel::testing::LogCapture log;
    ASSERT_TRUE(ensure_chat_model_loaded(engine, "tiny-chat"));
    auto first = running_pid(log);
    // Drops the events of the first load, so the next take() holds only those of the recovery.
    events->take();

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return log.contains("[chat-engine] recovered 'tiny-chat' on attempt 1"); }, 30s))
        << "no recovery";
    EXPECT_TRUE(log.contains("[chat-engine] sidecar for 'tiny-chat' died — recovering"));
    // A recovery goes from "unhealthy" straight to "ready" without a "starting". The list is read
    // as soon as the log reports the recovery, so this relies on "ready" being delivered before
    // that line is written.
    EXPECT_EQ(events->take(), (std::vector<std::string>{status("unhealthy", "tiny-chat"), status("ready", "tiny-chat")}));
    auto second = running_pid(log);
    EXPECT_NE(second, first);
    EXPECT_EQ(engine->current_engine_health(), EngineHealth::Ready);

    // The model file broken while it runs: every attempt fails, and the final message says so.
    { std::ofstream(models_dir() / "tiny-chat" / "F16.gguf", std::ios::trunc) << "not a model"; }
    ASSERT_EQ(::kill(second, SIGKILL), 0);
    // Waits on the number of events using snapshot(), which leaves them in place for the take()
    // that follows.
    ASSERT_TRUE(eventually([&] { return events->snapshot().size() >= 5; }, 60s)) << "no final report";
    auto reported = events->take();
    EXPECT_EQ(reported.front(), status("unhealthy", "tiny-chat"));
    auto final_event = nlohmann::json::parse(reported.back());
    EXPECT_EQ(final_event["health"], "unhealthy");
    // Only the beginning is compared, because the server's own output may follow it.
    EXPECT_TRUE(final_event["error"].get<std::string>().starts_with(
        "The local model 'tiny-chat' crashed and could not be restarted. sidecar exited before becoming healthy"))
        << final_event.dump();
    EXPECT_TRUE(log.contains("[chat-engine] recovery attempt 3 failed: "));
    EXPECT_FALSE(log.contains("recovery attempt 4"));
}

TEST_F(ChatLoadTest, AnUnloadDuringALoadKillsTheNewServerAndLeavesStopped)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    make_engine();
    ostrel::testing::LogCapture log;
    // The load blocks until it ends, so it runs on its own thread while this one unloads. If an
    // assertion below returns early, the future's destructor waits for that thread, and the
    // objects it uses by reference are still alive.
    auto loading = std::async(std::launch::async, [&] { return ensure_chat_model_loaded(engine, "tiny-chat"); });
    // The unload has to arrive after the spawn has begun and before the server is ready. Any
    // earlier there would be no new server to kill.
    ASSERT_TRUE(eventually([&] { return log.contains("[chat-engine] spawning sidecar on port "); }, 30s));
    engine->unload_chat_engine();
    auto loaded = loading.get();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "load superseded");
    EXPECT_TRUE(log.contains("[chat-engine] load superseded during spawn — killing new sidecar"));
    // The overtaken load reports neither "ready" nor "unhealthy"; the last word belongs to the
    // unload.
    EXPECT_EQ(events->take(), (std::vector<std::string>{status("starting", "tiny-chat"), status("stopped")}));
    EXPECT_EQ(engine->running_server_snapshot(), std::nullopt);
    EXPECT_EQ(engine->chat_server_base_url(), std::nullopt);
    // The pid was logged although the load failed, which shows that a process really existed and
    // had to be ended.
    auto pid = running_pid(log);
    EXPECT_TRUE(eventually([&] { return !platform::read_process(pid); })) << "the new server was left running";
}

TEST_F(ChatLoadTest, AnIdleModelIsUnloadedButNeverWhileARequestIsHeld)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    make_engine();
    engine->set_idle_limit(std::chrono::milliseconds(150));
    // The task runs before any model is loaded. The event list checked further down has no
    // "stopped" ahead of "starting", so the checks made without a model report nothing.
    auto idle_task = start_idle_unload_task(engine);
    ostrel::testing::LogCapture log;

    ASSERT_TRUE(ensure_chat_model_loaded(engine, "tiny-chat"));
    {
        // Marks a request as running until the end of the block. The 600 ms sleep is four times
        // the idle limit of 150 ms, so without the mark the model would be gone by the check.
        EngineUseGuard request(engine);
        // Many idle checks pass while the request runs; none unloads.
        std::this_thread::sleep_for(600ms);
        EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Ready);
    }
    ASSERT_TRUE(eventually([&] { return engine->engine_status_snapshot().health == EngineHealth::Stopped; }))
        << "the idle model stayed";
    // The message counts whole minutes, so a limit of 150 ms appears as 0.
    EXPECT_TRUE(log.contains("[chat-engine] 'tiny-chat' idle for 0 min; unloading to free memory"));
    EXPECT_EQ(events->take(), (std::vector<std::string>{status("starting", "tiny-chat"), status("ready", "tiny-chat"),
                                                        status("stopped")}));

    // While a load holds the lock the check is skipped; with no limit nothing ever unloads.
    ASSERT_TRUE(ensure_chat_model_loaded(engine, "tiny-chat"));
    {
        // Stands in for a load in progress. 400 ms is well past the 150 ms limit, so only the held
        // lock keeps the model loaded.
        std::lock_guard load(engine->load_lock());
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Ready);
    }
    engine->set_idle_limit(std::nullopt);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Ready);
    idle_task.cancel();
    engine->unload_chat_engine();
}

TEST_F(ChatLoadTest, StartFailuresAreRetriedOnlyWhenUnclassified)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    use_failing_program("something went wrong");
    make_engine();
    ostrel::testing::LogCapture log;
    // All three attempts fail, yet listeners see one "starting" and one "unhealthy". The single
    // failures appear only in the log, and the caller gets the same message as the event.
    auto failed = ensure_chat_model_loaded(engine, "tiny-chat");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "sidecar exited before becoming healthy: last output: something went wrong");
    EXPECT_TRUE(log.contains("[chat-engine] spawn attempt 3/3 failed: "));
    EXPECT_EQ(events->take(), (std::vector<std::string>{
                                  status("starting", "tiny-chat"),
                                  status("unhealthy", "tiny-chat",
                                         "sidecar exited before becoming healthy: last output: something went wrong")}));
}

TEST_F(ChatLoadTest, AClassifiedStartFailureIsNotRetried)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    // The engine recognises this output as a lack of memory and replaces it with its own message.
    // Another attempt would meet the same shortage, so none is made.
    use_failing_program("llama_model_load: failed to allocate buffer of size 9");
    make_engine();
    ostrel::testing::LogCapture log;
    auto failed = ensure_chat_model_loaded(engine, "tiny-chat");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("Not enough memory to load this model (about "));
    EXPECT_TRUE(log.contains("[chat-engine] spawn failed; not retrying: "));
    EXPECT_FALSE(log.contains("spawn attempt"));
}

TEST_F(ChatLoadTest, AModelFileThatHoldsTheServerIsKilledAtTheHealthLimitAndTheNextLoadStarts)
{
    // A valid header of 200,000 metadata keys and no tensors: the server reads it for far longer
    // than a start may take, and another attempt would take as long again.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    const auto crafted = ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "crafted", .role = "chat"});
    ostrel::testing::GgufWriter writer;
    writer.add("general.architecture", ostrel::testing::gguf_string("llama"));
    for (int key = 0; key < 200000; ++key)
        writer.add("crafted.key." + std::to_string(key), ostrel::testing::gguf_u32(static_cast<std::uint32_t>(key)));
    // Overwrites just the model file. The rest of the installation stays, so the engine still
    // accepts "crafted" as an installed chat model and gets as far as starting the server.
    std::ofstream(crafted, std::ios::binary | std::ios::trunc) << writer.bytes();

    auto timings = quick_timings();
    timings.health_limit = 10s; // the program's 30 s, shortened
    app().add_event_sink(events);
    // Built by hand because make_engine always uses quick_timings() unchanged. The sink is again
    // added first.
    engine = std::make_shared<ChatEngineHandle>(app(), timings, memory_of(64, 32));
    ostrel::testing::LogCapture log;
    auto failed = ensure_chat_model_loaded(engine, "crafted");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("sidecar did not become healthy within 10s"))
        << failed.error().message();
    EXPECT_TRUE(log.contains("[chat-engine] spawn failed; not retrying: sidecar did not become healthy within 10s"));
    EXPECT_FALSE(log.contains("spawn attempt")) << "a start that ran out of time is not tried again";
    const pid_t killed = running_pid(log);
    EXPECT_TRUE(eventually([&] { return !platform::read_process(killed); })) << "the server was left running";
    EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Unhealthy);
    EXPECT_EQ(engine->engine_status_snapshot().error, failed.error().message());

    // The failed load must leave nothing behind that blocks the engine: a good model loads
    // directly from the "unhealthy" state, with no unload in between.
    auto next = ensure_chat_model_loaded(engine, "tiny-chat");
    ASSERT_TRUE(next) << next.error().message();
    EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Ready);
    engine->unload_chat_engine();
}

TEST_F(ChatLoadTest, TooLittleMemoryRefusesWithoutAProcess)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    // With 1 GB in total, the estimate of about 1.5 GB can never fit. The refusal comes before the
    // spawn, so the log has no spawning line, but the state still turns "unhealthy" with the same
    // message.
    make_engine(memory_of(1, 1));
    ostrel::testing::LogCapture log;
    auto refused = ensure_chat_model_loaded(engine, "tiny-chat");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("This model needs about 1.5 GB of memory just to load its weights; "
                                                      "this computer has 1.0 GB."))
        << refused.error().message();
    EXPECT_FALSE(log.contains("spawning sidecar"));
    EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Unhealthy);
    EXPECT_EQ(engine->engine_status_snapshot().error, refused.error().message());
}

TEST(ChatServerCommandLine, ArgumentsAndPromptCacheSize)
{
    InstalledModel model;
    model.gguf_path = "/models/m/Q4_K_M.gguf";
    models::CuratedCatalogue catalogue;
    // The key is the architecture name and is matched exactly: "thinker" adds the two reasoning
    // arguments, while "Thinker" further down adds none.
    catalogue.reasoning_format_by_arch["thinker"] = "deepseek";

    using Args = std::vector<std::string>;
    // The CPU gives "--device none" where the automatic choice gives "-ngl 99", so both lists have
    // the same length up to the reasoning format. Host and port are not part of this list; the
    // load test sees them after it in the log.
    EXPECT_EQ(chat_server_arguments(model, 16384, 1638, RuntimeDeviceCpu{}, "llama", catalogue),
              (Args{"-m", "/models/m/Q4_K_M.gguf", "--batch-size", "512", "-c", "16384", "--device", "none", "--flash-attn", "on", "--jinja",
                    "--no-webui", "--cache-ram", "1638", "--ctx-checkpoints", "8"}));
    EXPECT_EQ(chat_server_arguments(model, 8192, 256, RuntimeDeviceAuto{}, "thinker", catalogue),
              (Args{"-m", "/models/m/Q4_K_M.gguf", "--batch-size", "512", "-c", "8192", "-ngl", "99", "--flash-attn", "on", "--jinja",
                    "--no-webui", "--cache-ram", "256", "--ctx-checkpoints", "8", "--reasoning-format", "deepseek"}));
    // Seven options with a value and two bare flags make 7 × 2 + 2 = 16 arguments. A reasoning
    // format would make it 18.
    EXPECT_EQ(chat_server_arguments(model, 8192, 256, RuntimeDeviceCpu{}, std::nullopt, catalogue).size(), 16U)
        << "no header, no reasoning format";
    EXPECT_EQ(chat_server_arguments(model, 8192, 256, RuntimeDeviceCpu{}, "Thinker", catalogue).size(), 16U);

    // Each row holds total memory, model estimate and expected MiB. A total of 0 is below the
    // estimate and still gives 256, the same as 8 GB with a 6 GB model, so the difference must not
    // wrap round in the unsigned result.
    const std::vector<std::tuple<float, float, std::uint32_t>> cache = {
        {16.0F, 6.0F, 1638}, {8.0F, 6.0F, 256}, {64.0F, 10.0F, 6144}, {0.0F, 6.0F, 256}};
    for (const auto& [total, estimate, mib] : cache)
        EXPECT_EQ(chat_cache_ram_mib(total, estimate), mib) << total << " GB, " << estimate << " GB";
}

} // namespace
} // namespace ostrel::engine
