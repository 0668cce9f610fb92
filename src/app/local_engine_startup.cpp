/*
 * Creates both engine handles at start-up, gives them the same device, read once from the
 * database, and registers them as services, where the stop function looks them up again. A handle
 * that was never registered is simply skipped there.
 */
#include "app/local_engine_startup.hpp"

#include "app/local_chat_engine_adapter.hpp"
#include "engine/chat_engine.hpp"
#include "engine/chat_engine_settings.hpp"
#include "engine/chat_supervision.hpp"
#include "engine/embedding_server.hpp"
#include "engine/runtime_device.hpp"
#include "shell/app.hpp"

namespace ostrel {

void register_local_engines(App& app, Database& database)
{
    auto device = engine::load_runtime_device_setting(database);

    // The context setting and the preferred model wait for the commands that apply them.
    auto chat = engine::new_chat_engine_handle(app);
    chat->set_idle_limit(engine::read_idle_unload_setting(database));
    chat->set_chat_runtime_device(device);
    app.services().manage(chat);
    // The same engine is registered a second time under the provider's interface; both entries
    // lead to one handle.
    app.services().manage<providers::LocalChatEngine>(local_chat_engine_for(chat));
    // Started after the limit and the device are set, so the task begins with the stored settings
    // in place.
    engine::start_idle_unload_task(chat);

    auto embedding = engine::new_embedding_engine_handle(app);
    engine::set_embedding_runtime_device(*embedding, device);
    app.services().manage(embedding);
}

void stop_local_engines(App& app)
{
    if (auto chat = app.services().try_get<engine::ChatEngineHandle>())
        chat->unload_chat_engine();
    if (auto embed = app.services().try_get<engine::EmbeddingEngineHandle>())
        engine::stop_embedding_engine(*embed);
}

} // namespace ostrel
