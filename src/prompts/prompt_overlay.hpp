#pragma once

// The prompt overlay: `prompts.yaml` in the application data folder, holding only the prompts the
// user customized and only the texts that differ from the built-in ones.
//
//   # Ostrel system prompts - USER OVERLAY.      (the 384-byte header the program writes)
//   ...
//   version: 1
//   prompts:
//     bootstrap-memory:
//       system: |-
//         ...
//       user: ...
//
// States of the file at a read: none (no file), ok (read and applied), invalid (unreadable, not
// YAML or not of this shape: the built-in prompts are used alone), legacy (a full copy written by
// an older build, recognized by a `description` or `language` key in an entry: ignored likewise).
// Reading never changes the file; only `write_prompt_overlay` does, and it first moves an invalid
// or legacy file aside to a backup name that no earlier backup holds.
//
// Files beside the overlay: "prompts.yaml.tmp" (a write in progress), "prompts.yaml.bak" and
// "prompts.yaml.legacy.bak" (moved-aside files), "prompts.<%Y%m%d-%H%M%S>.yaml.bak" (local time)
// and "….yaml.legacy.bak" when the plain backup name is taken, with "-2", "-3", ... after the
// stamp when that is taken too.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "prompts/builtin_prompts.hpp"
#include "util/result.hpp"

namespace ostrel::prompts {

enum class OverlayState : std::uint8_t { None, Ok, Invalid, Legacy };

// "none", "ok", "invalid", "legacy": the state as the page receives it.
std::string_view overlay_state_name(OverlayState state);

struct PromptOverlayEntry {
    std::optional<std::string> system;
    std::optional<std::string> user;

    bool operator==(const PromptOverlayEntry&) const = default;
};

// By wire name (names of no prompt are kept as read; loading skips them).
using PromptOverlay = std::map<std::string, PromptOverlayEntry, std::less<>>;

struct OverlayRead {
    OverlayState state = OverlayState::None;
    PromptOverlay overlay; // filled for Ok only
};

// The 384-byte comment block every written overlay begins with.
extern const std::string_view kOverlayHeader;

// Classifies the file at `path` and, when it is ok, gives its overlay. Never fails: problems are
// logged as warnings ("Failed to read prompts overlay P: C", "Failed to parse prompts overlay: C",
// "Prompts overlay has an unexpected shape: C") and give the invalid state.
OverlayRead read_prompt_overlay(const std::filesystem::path& path);

// The built-in prompts with the overlay at `path` applied.
struct LoadedPrompts {
    PromptConfig config;
    std::set<std::string, std::less<>> customized; // wire names the overlay changed
    OverlayState overlay_state = OverlayState::None;
};

// Fails only when the built-in prompts do not parse ("Bundled prompts must parse: ...").
Result<LoadedPrompts> load_prompts(const std::filesystem::path& path);

// Makes the file at `path` hold exactly `overlay` (header, `version: 1`, then `prompts`; `system`
// before `user`; absent texts left out), written to "prompts.yaml.tmp" and renamed over it, or
// removes the file when `overlay` is empty. An invalid or legacy file is moved aside first; when
// that fails nothing is written and the file stays as it was. Errors: "Failed to back up prompts
// overlay P: C", "Failed to create prompts directory: C", "Failed to serialize prompts overlay",
// "Failed to write prompts overlay P.tmp: C", "Failed to replace prompts overlay P: C",
// "Failed to remove prompts overlay P: C".
Result<void> write_prompt_overlay(const std::filesystem::path& path, const PromptOverlay& overlay);

} // namespace ostrel::prompts
