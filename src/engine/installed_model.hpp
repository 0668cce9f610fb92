#pragma once

// The models folder of the application data and the installed model of a given id in it. No
// cache: every lookup scans the folder again, so a model downloaded or deleted a moment ago is
// seen at once.

#include <filesystem>
#include <optional>
#include <string_view>

#include "models/installed_models.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;

namespace engine {

using models::InstalledModel;

// The application data folder joined with "models" (not created). Fails with "resolving app data
// dir: " and the cause.
Result<std::filesystem::path> models_dir(App& app);

// The first installed model, in the listing's order, whose metadata `id` equals `id` byte for byte.
std::optional<InstalledModel> find_installed_model(const std::filesystem::path& models_dir, std::string_view id);

} // namespace engine
} // namespace ostrel
