// The chat engine's handle without a server: the status rules and their events, the dead-process
// correction, the unload's generation, the use guard, the runtime device, the settings readers on
// a real database file, and the context tuning with the context the engine would run with.

#include "engine/chat_engine.hpp"

#include "engine/chat_engine_settings.hpp"
#include "engine/tuning.hpp"
#include "engine_fixture.hpp"
#include "support/database_probe.hpp"
#include "support/log_capture.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::EngineTest;
using ostrel::testing::TinyModelInstall;
using Json = nlohmann::ordered_json;

// Drives a ChatEngineHandle through its whole state without starting a process: stand_in_server
// supplies a process record whose exit flag the test controls, and install_server puts it into the
// handle. Status changes travel through the app to RecordedEvents, where take hands over what has
// gathered since the last call. The load generation ties the steps together, since a server is
// accepted only for the current one and an unload moves it on. The settings and context tests
// write rows to a real database file and read them back through the engine's functions, down to
// the context size a load would use.
class RecordedEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        // The lock lets an event arrive on another thread than the one that calls take.
        std::lock_guard lock(m_mutex);
        m_events.push_back(Json{{"event", event}, {"payload", payload}});
    }
    std::vector<Json> take()
    {
        std::lock_guard lock(m_mutex);
        // The list is swapped for an empty one while the lock is still held, so no event is lost
        // or returned twice.
        return std::exchange(m_events, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Json> m_events;
};

// A record of a server without a process, whose end has or has not been seen.
std::unique_ptr<SidecarProcess> stand_in_server(bool exited)
{
    auto process = std::make_unique<SidecarProcess>();
    process->api_key = std::string(64, 'a');
    // The flag is shared, so a test can keep its own pointer to it and report the process as ended
    // after the handle has taken the record.
    process->exited = std::make_shared<std::atomic<bool>>(exited);
    process->recent_output = std::make_shared<RecentOutput>();
    process->port = 41234;
    return process;
}

class ChatEngineTest : public EngineTest {
protected:
    // The sink is added after both members are built, so nothing from the handle's construction
    // can show up in the first take.
    ChatEngineTest() { app().add_event_sink(events); }

    std::shared_ptr<RecordedEvents> events = std::make_shared<RecordedEvents>();
    std::shared_ptr<ChatEngineHandle> engine = std::make_shared<ChatEngineHandle>(app());
};

// Parsing into the ordered type keeps the members as written, which lets the dumps be compared for
// order too.
Json status_event(const char* payload) { return Json{{"event", "local-engine:status"}, {"payload", Json::parse(payload)}}; }

TEST_F(ChatEngineTest, StatusKeepsTheModelDropsStaleErrorsAndEmitsEveryChange)
{
    struct Step {
        EngineHealth health;
        std::optional<std::string> model;
        std::optional<std::string> error;
        EngineStatus stored;
        const char* event;
    };
    // The rows run on one handle, and each builds on the status the one before left. A missing
    // model keeps the stored one, as "m" in the second row. An error is kept with Unhealthy alone:
    // Starting drops "ignored", and Ready clears "it broke". Stopped clears model and error even
    // when both are passed.
    const std::vector<Step> steps = {
        {EngineHealth::Starting, "m", "ignored", {"m", std::nullopt, EngineHealth::Starting},
         R"({"role":"chat","health":"starting","model":"m"})"},
        {EngineHealth::Ready, std::nullopt, std::nullopt, {"m", std::nullopt, EngineHealth::Ready},
         R"({"role":"chat","health":"ready","model":"m"})"},
        {EngineHealth::Unhealthy, std::nullopt, std::nullopt, {"m", std::nullopt, EngineHealth::Unhealthy},
         R"({"role":"chat","health":"unhealthy","model":"m"})"},
        {EngineHealth::Unhealthy, std::nullopt, "it broke", {"m", "it broke", EngineHealth::Unhealthy},
         R"({"role":"chat","health":"unhealthy","model":"m","error":"it broke"})"},
        {EngineHealth::Ready, std::nullopt, std::nullopt, {"m", std::nullopt, EngineHealth::Ready},
         R"({"role":"chat","health":"ready","model":"m"})"},
        {EngineHealth::Unhealthy, "n", "other", {"n", "other", EngineHealth::Unhealthy},
         R"({"role":"chat","health":"unhealthy","model":"n","error":"other"})"},
        {EngineHealth::Stopped, "n", "e", {std::nullopt, std::nullopt, EngineHealth::Stopped},
         R"({"role":"chat","health":"stopped"})"},
    };
    for (const auto& step : steps) {
        engine->set_engine_status(step.health, step.model, step.error);
        EXPECT_EQ(engine->engine_status_snapshot(), step.stored) << step.event;
        auto emitted = events->take();
        // One event per call, also where the health stays Unhealthy and just the error text is
        // new.
        ASSERT_EQ(emitted.size(), 1U) << step.event;
        EXPECT_EQ(emitted[0].dump(), status_event(step.event).dump()) << "members and their order";
    }
}

TEST_F(ChatEngineTest, StartingAndReadyGiveAFullIdlePeriodTheOthersDoNot)
{
    auto before = engine->last_used();
    // The pause makes the clock move on, so the later comparison can be strict and an unchanged
    // time is a real result.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine->set_engine_status(EngineHealth::Unhealthy, "m", std::nullopt);
    EXPECT_EQ(engine->last_used(), before);
    engine->set_engine_status(EngineHealth::Ready, "m", std::nullopt);
    EXPECT_GT(engine->last_used(), before);
}

TEST_F(ChatEngineTest, ADeadServerReadsUnhealthyBeforeItIsReported)
{
    EXPECT_EQ(engine->current_engine_health(), EngineHealth::Stopped);
    // A load notes the generation before it starts its server and passes it back on install, which
    // is how a load overtaken by an unload is found out.
    auto generation = engine->load_generation();
    auto server = stand_in_server(false);
    // The flag is copied first because install_server takes the record over when it succeeds.
    auto exited = server->exited;
    ASSERT_TRUE(engine->install_server(generation, server,
                                       RunningChatModel{"m", "M", "http://127.0.0.1:41234", "gpt-oss", 1.0F, {}, 4096}));
    engine->set_engine_status(EngineHealth::Ready, "m", std::nullopt);
    EXPECT_EQ(engine->current_engine_health(), EngineHealth::Ready);
    EXPECT_EQ(engine->running_context_size(), 4096U);
    EXPECT_EQ(engine->chat_server_base_url()->base_url, "http://127.0.0.1:41234");
    EXPECT_EQ(engine->running_model_reasoning_roundtrip(), models::ReasoningRoundtrip::ToolTurns);
    EXPECT_TRUE(engine->reusable_server("m"));
    // The lookup goes by the model's id "m", not by its second member "M".
    EXPECT_FALSE(engine->reusable_server("M"));

    exited->store(true);
    // The current health is worked out from the exit flag at the time of asking, while the stored
    // status below waits for someone to set it.
    EXPECT_EQ(engine->current_engine_health(), EngineHealth::Unhealthy);
    EXPECT_EQ(engine->engine_status_snapshot().health, EngineHealth::Ready) << "the report is the supervision's";
    EXPECT_FALSE(engine->reusable_server("m"));
    EXPECT_TRUE(engine->exited_server());

    // A server installed for a generation that moved on is handed back.
    auto late = stand_in_server(false);
    // On refusal the pointer is left with the caller, who still owns the server and has to deal
    // with it; the running one is not replaced.
    EXPECT_FALSE(engine->install_server(generation - 1, late, RunningChatModel{}));
    EXPECT_TRUE(late);
}

TEST_F(ChatEngineTest, UnloadSupersedesAndReportsStoppedAlsoWhenNothingRan)
{
    auto generation = engine->load_generation();
    engine->unload_chat_engine();
    // The count moves even with nothing loaded, so a load still under way can no longer install
    // its server.
    EXPECT_EQ(engine->load_generation(), generation + 1);
    EXPECT_EQ(events->take(), std::vector<Json>{status_event(R"({"role":"chat","health":"stopped"})")});
    EXPECT_EQ(engine->chat_server_base_url(), std::nullopt);
    // Without a running model the answer falls back to Strip.
    EXPECT_EQ(engine->running_model_reasoning_roundtrip(), models::ReasoningRoundtrip::Strip);

    auto server = stand_in_server(true);
    // The generation is read afresh, since the number noted at the start was outdated by the first
    // unload.
    ASSERT_TRUE(engine->install_server(engine->load_generation(), server, RunningChatModel{.model_id = "m"}));
    engine->unload_chat_engine();
    EXPECT_EQ(engine->running_server_snapshot(), std::nullopt);
    EXPECT_EQ(engine->chat_server_base_url(), std::nullopt);
    // Two unloads make plus two; installing a server does not count.
    EXPECT_EQ(engine->load_generation(), generation + 2);
}

TEST_F(ChatEngineTest, TheUseGuardCountsRequestsAndMarksTheEndAsUse)
{
    auto before = engine->last_used();
    {
        EngineUseGuard first(engine);
        EngineUseGuard second(engine);
        EXPECT_EQ(engine->in_flight(), 2U);
        // The move hands over the count instead of adding to it. The emptied guard must not count
        // down when it is destroyed, or the three destructors would take three from a count of
        // two.
        auto moved = std::move(second);
        EXPECT_EQ(engine->in_flight(), 2U);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Starting and holding a request leaves the time alone. It is the end that counts as use,
        // so a long answer is followed by a full idle period.
        EXPECT_EQ(engine->last_used(), before);
    }
    EXPECT_EQ(engine->in_flight(), 0U);
    EXPECT_GT(engine->last_used(), before);
}

TEST_F(ChatEngineTest, OnlyAMoveBetweenTheProcessorAndADeviceChangesTheFlags)
{
    const RuntimeDevice cpu = RuntimeDeviceCpu{};
    const RuntimeDevice automatic = RuntimeDeviceAuto{};
    const RuntimeDevice pinned = RuntimeDeviceRecord{"vulkan", "GPU", "0"};
    // What matters is whether the processor is on one side of the move: automatic to pinned stays
    // on a device and answers false.
    const std::vector<std::tuple<RuntimeDevice, RuntimeDevice, bool>> cases = {
        {cpu, automatic, true}, {automatic, pinned, false}, {pinned, cpu, true}, {cpu, cpu, false}};
    for (const auto& [from, to, changed] : cases) {
        // This call just sets the starting point, so its answer is dropped.
        engine->set_chat_runtime_device(from);
        EXPECT_EQ(engine->set_chat_runtime_device(to), changed);
        // The new device is stored even when the answer is false.
        EXPECT_EQ(engine->runtime_device(), to);
    }
}

TEST_F(ChatEngineTest, SettingsReadersOnTheSettingsTable)
{
    auto database = ostrel::testing::open_or_die(home() / "ostrel.db");
    // Deleting first lets one key be set repeatedly, and no value leaves no row, which the readers
    // tell apart from an empty text. Values go into the SQL as they are, so they must not hold a
    // single quote.
    auto put = [&](const std::string& key, const std::optional<std::string>& value) {
        ostrel::testing::exec(*database, "DELETE FROM settings WHERE key = '" + key + "'");
        if (value)
            ostrel::testing::exec(*database, "INSERT INTO settings (key, value) VALUES ('" + key + "', '" + *value + "')");
    };
    using std::chrono::minutes;

    // "0" turns idle unloading off and is read as no limit. 10080 minutes, seven days, is the
    // highest value accepted; 10081 is not cut down to it but falls back to 30, as do negative,
    // unreadable, empty and missing values. Surrounding blanks and a single plus sign are allowed.
    const std::vector<std::pair<std::optional<std::string>, std::optional<minutes>>> idle = {
        {"0", std::nullopt}, {"10080", minutes(10080)}, {"10081", minutes(30)}, {" 15 ", minutes(15)},
        {"+5", minutes(5)},  {"-5", minutes(30)},        {"abc", minutes(30)},   {"", minutes(30)},
        {"++5", minutes(30)}, {"99999999999999999999", minutes(30)}, {std::nullopt, minutes(30)}};
    for (const auto& [text, limit] : idle) {
        put("local_idle_unload_minutes", text);
        EXPECT_EQ(read_idle_unload_setting(*database), limit) << text.value_or("<no row>");
    }

    // The mode must be exactly "manual", and a value row must exist; otherwise the result is
    // "auto". The value is passed on unchecked, even empty or with a leading blank, because
    // tune_context_window does the parsing.
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, std::string>> context = {
        {"manual", "20000", "20000"}, {"Manual", "20000", "auto"}, {"manual", std::nullopt, "auto"},
        {"manual", "", ""},           {"manual", " 9000", " 9000"}, {"auto", "20000", "auto"},
        {std::nullopt, "20000", "auto"}};
    for (const auto& [mode, value, setting] : context) {
        put("local_context_window_mode", mode);
        put("local_context_window_value", value);
        EXPECT_EQ(read_context_window_setting(*database), setting) << mode.value_or("<no row>");
    }

    // An empty name means no preference, while any other text is kept with its blanks.
    put("local_chat_model", "");
    EXPECT_EQ(read_local_chat_model(*database), std::nullopt);
    put("local_chat_model", " qwen ");
    EXPECT_EQ(read_local_chat_model(*database), " qwen ");

    // All four land in the handle; the answer is whether the device flags changed.
    put("local_context_window_mode", "manual");
    put("local_context_window_value", "12000");
    put("local_idle_unload_minutes", "0");
    put("local_runtime_device", "auto");
    // True because "auto" takes the handle off the processor, where it stood before any setting
    // was applied.
    EXPECT_TRUE(engine->apply_engine_settings(*database));
    EXPECT_EQ(engine->context_setting(), "12000");
    EXPECT_EQ(engine->preferred_chat_model(), " qwen ");
    EXPECT_EQ(engine->idle_limit(), std::nullopt);
    EXPECT_EQ(engine->runtime_device(), RuntimeDevice(RuntimeDeviceAuto{}));
    put("local_chat_model", std::nullopt);
    // The device is the same as before, so the answer is false although the preferred model has
    // changed. A row that is gone clears the value in the handle.
    EXPECT_FALSE(engine->apply_engine_settings(*database));
    EXPECT_EQ(engine->preferred_chat_model(), std::nullopt);
}

TEST(ContextTuning, AutoTiersAndManualClamping)
{
    struct Case {
        std::string setting;
        // The model's own limit, which caps the automatic choice as well as a manual one: 120.0
        // would get 49152 but stops at 32768.
        std::optional<std::uint32_t> maximum;
        // Picks the automatic tier, bounds included: up to 35.0 gives 16384, up to 70.0 gives
        // 32768, and 120.0 gives 49152. An unknown size gets the lowest tier.
        std::optional<float> params;
        std::uint32_t result;
        const char* warning; // nullptr: no log line
    };
    // "Auto" is not the keyword, so it counts as an unreadable number and becomes 8192, which the
    // maximum of 4096 then lowers with a warning. "4294967296" is one too large for 32 bits and
    // also becomes 8192, whereas "4294967295" still parses and is clamped to 49152. A warning
    // appears when the clamp changes the number.
    const std::vector<Case> cases = {
        {"auto", 262144, 9.0F, 16384, nullptr},
        {"auto", 262144, 35.0F, 16384, nullptr},
        {"auto", 262144, 35.1F, 32768, nullptr},
        {"auto", 262144, 70.0F, 32768, nullptr},
        {"auto", 262144, 120.0F, 49152, nullptr},
        {"auto", 262144, std::nullopt, 16384, nullptr},
        {"auto", 32768, 120.0F, 32768, nullptr},
        {"auto", std::nullopt, 120.0F, 49152, nullptr},
        {"Auto", 4096, std::nullopt, 4096, "Manual context_window=8192 clamped to 4096 (floor=4096, ceiling=4096)"},
        {"20000", 32768, std::nullopt, 20000, nullptr},
        {"2048", 32768, std::nullopt, 4096, "Manual context_window=2048 clamped to 4096 (floor=4096, ceiling=32768)"},
        {"65536", 32768, std::nullopt, 32768, "Manual context_window=65536 clamped to 32768 (floor=4096, ceiling=32768)"},
        {"+8192", 32768, std::nullopt, 8192, nullptr},
        {" 8192", 32768, std::nullopt, 8192, nullptr},
        {"-1", 32768, std::nullopt, 8192, nullptr},
        {"", 32768, std::nullopt, 8192, nullptr},
        {"4294967296", 32768, std::nullopt, 8192, nullptr},
        {"4294967295", std::nullopt, std::nullopt, 49152, "clamped to 49152 (floor=4096, ceiling=49152)"},
        {"100000", 4096, std::nullopt, 4096, "clamped to 4096"},
        // A model smaller than the floor runs at its own maximum; a maximum of 0 is unknown.
        {"auto", 2048, 120.0F, 2048, nullptr},
        {"8192", 2048, std::nullopt, 2048, "Manual context_window=8192 clamped to 2048 (floor=4096, ceiling=2048)"},
        {"1000", 2048, std::nullopt, 2048, "clamped to 2048"},
        {"auto", 0, std::nullopt, 16384, nullptr},
        {"100000", 0, std::nullopt, 49152, "ceiling=49152"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps an earlier warning from deciding a later one.
        ostrel::testing::LogCapture log;
        EXPECT_EQ(tune_context_window(c.setting, c.maximum, c.params), c.result) << "'" << c.setting << "'";
        if (c.warning)
            EXPECT_TRUE(log.contains(std::string("ostrel_lib::engine::tuning: [llama] ") + "Manual context_window=") &&
                        log.contains(c.warning))
                << "'" << c.setting << "'";
        else
            EXPECT_FALSE(log.contains("clamped")) << "'" << c.setting << "'";
    }
}

TEST(ContextTuning, TheHeaderLowersTheCatalogueMaximum)
{
    InstalledModel model;
    model.metadata.id = "m";
    model.metadata.context_length = 131072;
    models::GgufHeaderInfo header;
    header.architecture = "llama";

    // The smaller of the two figures wins, and a trained length of 0 counts as unknown. The value
    // of 1 shifted by 33 would become 0 if cut to 32 bits; compared at full width it is simply
    // larger than 131072 and changes nothing.
    const std::vector<std::pair<std::optional<std::uint64_t>, std::uint32_t>> cases = {
        {32768, 32768}, {0, 131072}, {262144, 131072}, {std::uint64_t{1} << 33, 131072}, {std::nullopt, 131072}};
    for (const auto& [trained, maximum] : cases) {
        header.context_length = trained;
        ostrel::testing::LogCapture log;
        EXPECT_EQ(clamp_to_catalogue_context(model, &header), maximum);
        // The warning is expected in the one case where the header lowers the figure.
        EXPECT_EQ(log.contains("[chat-engine] 'm' catalogue context_length 131072 exceeds GGUF n_ctx_train 32768 — "
                               "clamping model max to 32768"),
                  maximum == 32768);
    }
    // A header that could not be supplied is passed as null and leaves the metadata's figure.
    EXPECT_EQ(clamp_to_catalogue_context(model, nullptr), 131072U);

    // Metadata that does not know the maximum takes the file's; neither knowing gives 0 (unknown).
    model.metadata.context_length = 0;
    header.context_length = 8192;
    EXPECT_EQ(clamp_to_catalogue_context(model, &header), 8192U);
    EXPECT_EQ(clamp_to_catalogue_context(model, nullptr), 0U);
}

TEST_F(ChatEngineTest, TheEffectiveContextFollowsTheModelALoadWouldChoose)
{
    auto database = ostrel::testing::open_or_die(home() / "ostrel.db");
    EXPECT_EQ(effective_context_window(*engine, *database), std::nullopt) << "no chat model installed";

    // The tiny file's header says 8192; the metadata decides below that.
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "small", .role = "chat", .context_length = 2048});
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "embed"});
    // The rows are written to the database alone and never applied to the handle, so the results
    // below show that the settings are read at each call.
    ostrel::testing::exec(*database, "INSERT INTO settings (key, value) VALUES ('local_context_window_mode', 'manual'), "
                                     "('local_context_window_value', '6000')");
    // The manual 6000 is cut to the metadata's 2048, although the file's header would allow 8192.
    EXPECT_EQ(effective_context_window(*engine, *database), 2048U) << "the only chat model, at its own maximum";

    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "unknown", .role = "chat", .context_length = 0});
    ostrel::testing::exec(*database, "INSERT INTO settings (key, value) VALUES ('local_chat_model', 'unknown')");
    // With 0 in the metadata the header's 8192 is the limit, and 6000 fits under it.
    EXPECT_EQ(effective_context_window(*engine, *database), 6000U) << "the maximum comes from the file's header";
    // A preferred model that is not installed: the first installed chat model.
    ostrel::testing::exec(*database, "UPDATE settings SET value = 'gone' WHERE key = 'local_chat_model'");
    // The order of the installed list is not assumed: whichever model comes first decides the
    // expected number.
    auto first = engine->installed_chat_models()->front().metadata.id;
    EXPECT_EQ(effective_context_window(*engine, *database), first == "small" ? 2048U : 6000U);

    // A running server's own figure wins over every setting.
    auto server = stand_in_server(false);
    // Model "x" is not installed and 16384 is above the manual 6000, so this figure can come from
    // nowhere but the running server.
    ASSERT_TRUE(engine->install_server(engine->load_generation(), server, RunningChatModel{.model_id = "x", .n_ctx = 16384}));
    EXPECT_EQ(effective_context_window(*engine, *database), 16384U);
}

} // namespace
} // namespace ostrel::engine
