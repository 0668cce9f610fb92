#pragma once

// The curated catalogue: the built-in list of local models the program offers and recommends,
// with the tables keyed by a model file's GGUF `general.architecture` that steer the local engine.
// The text is bundled/curated_models.yaml, decoded once on first use and read-only afterwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/model_role.hpp"
#include "models/output_type.hpp"
#include "util/result.hpp"

namespace ostrel::models {

enum class ToolSchemaVariant : std::uint8_t { Full, Simplified };
enum class PlaybookCheckSupport : std::uint8_t { Supported, Unsupported };

// Whether a model's reasoning goes back to it: never (Strip), or with the tool-call turns of the
// current agent loop (ToolTurns).
enum class ReasoningRoundtrip : std::uint8_t { Strip, ToolTurns };

// How structured output is constrained: a raw grammar beside the chat template, or the server's
// JSON-schema option through it.
enum class OutputConstraintRoute : std::uint8_t { Grammar, JsonSchema };

inline constexpr std::string_view kToolSchemaVariantNames[] = {"full", "simplified"};
inline constexpr std::string_view kPlaybookCheckSupportNames[] = {"supported", "unsupported"};
inline constexpr std::string_view kReasoningRoundtripNames[] = {"strip", "tool_turns"};
inline constexpr std::string_view kOutputConstraintRouteNames[] = {"grammar", "json_schema"};

struct CuratedQuant {
    std::string quant;       // the label, also the installed file's base name
    std::string file;        // the file's name in the repository
    std::uint64_t size_bytes = 0;
    bool recommended = false;

    bool operator==(const CuratedQuant&) const = default;
};

struct CuratedModel {
    std::string id;          // also the model's folder under the models folder
    std::string display_name;
    ModelRole role = ModelRole::Chat;
    std::string repo;        // owner/name on the hub
    std::string revision = "main";
    std::string purpose;
    std::string license;
    std::optional<std::string> license_url;
    std::optional<float> param_billions;
    std::optional<float> active_param_billions;
    std::uint32_t context_length = 0;
    std::optional<std::uint64_t> kv_bytes_per_token;
    bool supports_tools = true;
    bool supports_thinking = false;
    std::optional<std::uint8_t> polish_rating;
    bool is_default = false;
    // Absent: not measured; empty: measured, and no structured type was reliable.
    std::optional<std::vector<OutputType>> output_capabilities;
    std::optional<PlaybookCheckSupport> playbook_check;
    std::optional<ToolSchemaVariant> tool_schema;
    std::optional<std::string> pooling;
    std::optional<std::uint32_t> dimensions;
    std::optional<std::string> query_prefix;
    std::optional<std::string> document_prefix;
    std::vector<CuratedQuant> quants;

    bool operator==(const CuratedModel&) const = default;
};

struct RecommendationTier {
    float max_gb = 0; // GiB of memory, inclusive upper bound
    std::string model;

    bool operator==(const RecommendationTier&) const = default;
};

struct CuratedCatalogue {
    std::vector<CuratedModel> models;
    std::map<std::string, std::string, std::less<>> reasoning_format_by_arch;
    std::map<std::string, ReasoningRoundtrip, std::less<>> reasoning_roundtrip_by_arch;
    std::map<std::string, OutputConstraintRoute, std::less<>> output_constraint_by_arch;
    std::vector<RecommendationTier> recommendation_tiers;
    std::optional<std::string> recommendation_ceiling_model;
};

// Decodes a whole catalogue text: exactly one YAML document whose root is the catalogue. Keys are
// compared exactly and those the records do not name are skipped with their values; a record's
// key given twice fails before its value is read (a map's repeated key replaces the earlier
// value); of several missing keys the first in declaration order is named; numbers must be plain
// and within their type. Fails with the YAML reader's message and the value's place.
Result<CuratedCatalogue> parse_curated_catalogue(std::string_view text);

// The built-in catalogue, decoded on the first call (concurrent first callers wait for it).
// A text that does not decode stops the program with "bundled curated_models.yaml is invalid".
const CuratedCatalogue& builtin_catalogue();

// `parse_curated_catalogue`, or the stop above with the error under "parsing curated_models.yaml".
CuratedCatalogue decode_catalogue_or_stop(std::string_view text);

// --- Lookups; none fails, and texts are compared byte for byte.

// The first model with this id, or null.
const CuratedModel* find_curated_model(const CuratedCatalogue& catalogue, std::string_view id);
// The model's first quant with this label, or null.
const CuratedQuant* find_curated_quant(const CuratedModel& model, std::string_view quant);
// The chat model marked `is_default`, or null.
const CuratedModel* default_chat_model(const CuratedCatalogue& catalogue);
// The model a machine without a chosen one falls back to: the chat model marked `is_default`, else
// the first chat model, else null.
const CuratedModel* catalogue_default_chat_model(const CuratedCatalogue& catalogue);
// The chat server's reasoning-format option for an architecture; none leaves the option out.
std::optional<std::string> reasoning_format_for(const CuratedCatalogue& catalogue, std::string_view architecture);
// Strip when the architecture has no entry.
ReasoningRoundtrip reasoning_roundtrip_for(const CuratedCatalogue& catalogue, std::string_view architecture);
// Grammar when the architecture has no entry.
OutputConstraintRoute output_constraint_for(const CuratedCatalogue& catalogue, std::string_view architecture);
// The id recommended for a machine with `memory_bytes` of memory: the first tier in written order
// whose `max_gb` is at least the memory in GiB, else the ceiling model, else none.
std::optional<std::string> recommended_model_id(const CuratedCatalogue& catalogue, std::uint64_t memory_bytes);
// The same for a machine of `memory_gib` GiB, as the memory figures give it in 32-bit floats.
std::optional<std::string> recommended_tier_model(const CuratedCatalogue& catalogue, float memory_gib);

} // namespace ostrel::models
