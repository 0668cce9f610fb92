#include "engine/installed_model.hpp"

#include "shell/app.hpp"

namespace ostrel::engine {

Result<std::filesystem::path> models_dir(App& app)
{
    auto data = app.app_data_dir();
    if (!data)
        return fail("resolving app data dir: ", data.error().message());
    return *data / "models";
}

std::optional<InstalledModel> find_installed_model(const std::filesystem::path& folder, std::string_view id)
{
    for (auto& model : models::list_installed_models(folder))
        if (model.metadata.id == id)
            return std::move(model);
    return std::nullopt;
}

} // namespace ostrel::engine
