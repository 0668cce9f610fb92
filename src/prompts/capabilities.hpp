#pragma once

// The capabilities manifest: the document syntaxes a chat model may write (Markdown, diagrams,
// `$` calculation lines, placeholders), each with the prompt text that teaches it. Built-in data
// (bundled/prompts/capabilities.yaml), parsed and validated once; nothing edits it.
//
// Only routing is structured: whether a capability applies (its feature gate and the model's
// tier) and where its text goes (scope). The texts are inserted as they stand, never rendered.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::prompts {

// Where a capability's text goes: the stable system block, or the per-session block.
enum class CapabilityScope : std::uint8_t { Static, Session };

struct CapabilityPrompt {
    std::string full;                  // for capable models
    std::optional<std::string> simple; // for small local models; without it the capability is left out there

    bool operator==(const CapabilityPrompt&) const = default;
};

struct Capability {
    std::string id;
    std::optional<std::string> feature; // used only when the caller enables this feature; absent: always
    CapabilityScope scope = CapabilityScope::Static;
    CapabilityPrompt prompt;
    std::string eval; // "evals/capabilities/<id>.jsonl"; carried, never read at run time

    bool operator==(const Capability&) const = default;
};

struct CapabilityManifest {
    std::uint32_t version = 0; // absent reads as 0, which validation refuses
    std::vector<Capability> capabilities;

    bool operator==(const CapabilityManifest&) const = default;
};

inline constexpr std::uint32_t kCapabilityManifestVersion = 1;

// Reads a manifest text. Unknown keys are ignored; a key given twice, a missing required key and a
// scope other than `static` and `session` fail with the reader's messages, naming the place.
Result<CapabilityManifest> read_capability_manifest(std::string_view text);

// The first problem of `manifest`, in this order: a version other than 1, then per entry an id
// that is blank, an id already used by an earlier entry (compared exactly), a blank `prompt.full`,
// a blank `eval`.
Result<void> validate_capability_manifest(const CapabilityManifest& manifest);

// The built-in manifest, parsed and validated on the first call (one thread parses, others wait);
// every later call gives the same value. Fails with "bundled capabilities.yaml is invalid: ..."
// or "bundled capabilities.yaml failed validation: ...", which a correct build never does.
Result<const CapabilityManifest*> capability_manifest();

// The texts for one scope, joined by a blank line: the capabilities of that scope in manifest
// order, those with a feature only when it is among `enabled_features` (exact names), the
// `simple` text on the small tier (leaving out capabilities without one) and `full` otherwise,
// each trimmed, empty texts left out. None when nothing is left.
enum class ModelTier : bool { Full, Small };
std::optional<std::string> select_capability_prompts(std::span<const Capability> capabilities, CapabilityScope scope,
                                                     std::span<const std::string> enabled_features, ModelTier tier);

} // namespace ostrel::prompts
