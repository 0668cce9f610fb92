#pragma once

// The chat server's context size: from the user's setting ("auto" or a manual number of tokens),
// the model's maximum context and its parameter count. The load, the command that applies a
// changed setting and the recipe cost estimate use the same rule, so a context computed ahead of
// a load and the one the load uses agree.
//
// A model whose maximum is below the 4096 floor runs at its own maximum; a maximum of 0 (unknown)
// counts as none, so the server is never started with "-c 0" (which it reads as "the training
// context", whatever that is).

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/chat_engine.hpp"
#include "models/gguf_header.hpp"

namespace ostrel {

class Database;

namespace engine {

inline constexpr std::uint32_t kContextFloor = 4096;
inline constexpr std::uint32_t kContextCeilingWithoutMaximum = 49152;
inline constexpr std::uint32_t kManualContextFallback = 8192;

// "auto": 16384, 32768 above 35 billion parameters, 49152 above 70 billion, at most the maximum.
// A manual value (an optional "+" and decimal digits below 2^32; anything else reads as 8192) is
// clamped to 4096 ..= maximum, with the warning "[llama] Manual context_window=<n> clamped to
// <result> (floor=4096, ceiling=<ceiling>)" when that changes it.
std::uint32_t tune_context_window(std::string_view setting, std::optional<std::uint32_t> maximum,
                                  std::optional<float> param_billions);

// The model's maximum context: its metadata's `context_length`, lowered to the GGUF header's
// training context when that is smaller (with a warning), or taken from the header when the
// metadata gives 0. 0 when neither knows.
std::uint32_t clamp_to_catalogue_context(const InstalledModel& model, const models::GgufHeaderInfo* header);

// The context the chat engine runs with: the running server's, else the one a load of the chosen
// model (the preferred one, else the catalogue's default chat model, else the first installed
// chat model) would use with the stored setting. None when no chat model is installed.
std::optional<std::uint32_t> effective_context_window(ChatEngineHandle& handle, Database& database);

} // namespace engine
} // namespace ostrel
