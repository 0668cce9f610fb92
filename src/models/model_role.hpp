#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ostrel::models {

// Whether a model serves chat or embeddings; written "chat" and "embedding" in the catalogue, the
// sidecar and the records sent to the page.
enum class ModelRole : std::uint8_t { Chat, Embedding };

inline constexpr std::array<std::string_view, 2> kModelRoleNames = {"chat", "embedding"};

constexpr std::string_view model_role_name(ModelRole role) { return kModelRoleNames[static_cast<std::size_t>(role)]; }

} // namespace ostrel::models
