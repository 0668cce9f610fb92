#include "app/local_engine_startup.hpp"

#include "engine/embedding_server.hpp"
#include "engine/runtime_device.hpp"
#include "indexing/local_embedder_probe.hpp"
#include "shell/app.hpp"

namespace ostrel {

namespace {

class EngineEmbedderProbe final : public LocalEmbedderProbe {
public:
    Result<bool> probe(App& app, std::string_view model_name) override
    {
        auto provider = OSTREL_TRY(engine::local_embedder_for_model(app, model_name));
        return provider->probe();
    }
};

} // namespace

void register_embedding_engine(App& app, Database& database)
{
    auto handle = engine::new_embedding_engine_handle(app);
    engine::set_embedding_runtime_device(*handle, engine::load_runtime_device_setting(database));
    app.services().manage(handle);
    app.services().manage<LocalEmbedderProbe>(std::make_shared<EngineEmbedderProbe>());
}

void stop_local_engines(App& app)
{
    if (auto embed = app.services().try_get<engine::EmbeddingEngineHandle>())
        engine::stop_embedding_engine(*embed);
}

} // namespace ostrel
