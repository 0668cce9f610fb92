// The chat engine as start-up registers it: the stored idle limit and runtime device applied, the
// local provider's view of the handle loading the tiny model on the real server, the use mark,
// and the exit request unloading it.

#include "app/local_engine_startup.hpp"

#include "engine/chat_engine.hpp"
#include "engine_fixture.hpp"
#include "platform/process_table.hpp"
#include "providers/local/local_chat_engine.hpp"
#include "support/database_probe.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::EngineTest;
using ostrel::testing::TinyModelInstall;

TEST_F(EngineTest, StartUpRegistersTheChatEngineForTheLocalProviderAndTheExitUnloadsIt)
{
    ostrel::testing::install_tiny_model(models_dir(), TinyModelInstall{.id = "tiny-chat", .role = "chat"});
    auto database = ostrel::testing::open_or_die(home() / "ostrel.db");
    ostrel::testing::exec(*database, "INSERT INTO settings (key, value) VALUES ('local_idle_unload_minutes', '0'), "
                                     "('local_runtime_device', 'auto'), ('local_chat_model', 'tiny-chat')");
    register_local_engines(app(), *database);

    auto handle = app().services().try_get<ChatEngineHandle>();
    auto local = app().services().try_get<providers::LocalChatEngine>();
    ASSERT_TRUE(handle && local);
    EXPECT_EQ(handle->idle_limit(), std::nullopt);
    EXPECT_EQ(handle->runtime_device(), RuntimeDevice(RuntimeDeviceAuto{}));
    EXPECT_EQ(handle->preferred_chat_model(), std::nullopt) << "the preference waits for the settings to be applied";

    local->apply_engine_settings(*database);
    EXPECT_EQ(local->preferred_chat_model(), "tiny-chat");
    handle->set_chat_runtime_device(RuntimeDeviceCpu{}); // this machine has no graphics device to offload to
    auto served = local->ensure_chat_model_loaded("tiny-chat", {});
    ASSERT_TRUE(served) << served.error().message();
    EXPECT_EQ(served->model_id, "tiny-chat");
    EXPECT_EQ(served->architecture, "llama");
    EXPECT_EQ(served->n_ctx, 8192U);
    EXPECT_EQ(local->running_model(), *served);
    auto endpoint = local->chat_server_endpoint();
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->base_url, handle->chat_server_base_url()->base_url);
    {
        auto use = local->use();
        EXPECT_EQ(handle->in_flight(), 1U);
    }
    EXPECT_EQ(handle->in_flight(), 0U);
    EXPECT_EQ(local->models_dir(), models_dir());

    stop_local_engines(app());
    EXPECT_EQ(handle->engine_status_snapshot().health, EngineHealth::Stopped);
    EXPECT_FALSE(local->chat_server_endpoint());
}

} // namespace
} // namespace ostrel::engine
