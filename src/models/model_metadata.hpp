#pragma once

// The metadata sidecar of an installed model: `<models>/<id>/<quant>.json` beside
// `<quant>.gguf`, the one record of what the system knows about that file without reading it.
//
// The JSON form keeps the fields' order below. On reading, keys are matched exactly, unknown keys
// are ignored (and dropped by a rewrite), a key given twice makes the file unreadable, whole
// numbers must be non-negative JSON integers that fit their width, and null stands for absent only
// in the optional fields. A missing `supports_tools` reads as true, a missing `supports_thinking`
// as false.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "models/model_role.hpp"
#include "util/result.hpp"

namespace ostrel::models {

struct ModelMetadata {
    std::string id;           // also the name of the model's folder
    std::string display_name;
    ModelRole role = ModelRole::Chat;
    std::string quant;        // also the stem of the two file names
    std::uint64_t size_bytes = 0;
    std::uint32_t context_length = 0;
    std::optional<float> param_billions;         // written as null when absent
    std::optional<float> active_param_billions;  // this and the optionals below: left out when absent
    std::optional<std::uint64_t> kv_bytes_per_token;
    bool supports_tools = true;
    bool supports_thinking = false;
    std::optional<std::string> pooling;
    std::optional<std::uint32_t> dimensions;
    std::optional<std::string> query_prefix;
    std::optional<std::string> document_prefix;
    std::string sha256;       // of the GGUF file, hexadecimal
    std::string source_url;
    std::string license;
    std::string downloaded_at; // RFC 3339, UTC

    bool operator==(const ModelMetadata&) const = default;
};

// Decodes a sidecar's text. Fails with the JSON reader's message ("duplicate field `id` at line 3
// column 7", "missing field `sha256`", "unknown variant `Chat`, expected `chat` or `embedding`",
// "invalid value: integer `-1`, expected u64", ...).
Result<ModelMetadata> parse_model_metadata(std::string_view text);

// The sidecar's text: "{", one key per line indented by two spaces, ": " between key and value,
// "," at the end of every line but the last, "}" on its own line and no newline after it. Floats
// in the shortest form that reads back as the same 32-bit value ("7.0"), null when not finite.
std::string render_model_metadata(const ModelMetadata& metadata);

// Writes `metadata` to the sidecar `path`: creates the folder with its parents, writes the text to
// `<path>.tmp` (the name with ".tmp" added) and flushes it to stable storage, renames it over the
// sidecar and flushes the folder, so that a power cut leaves the old sidecar or the new one, never
// an empty file. Errors: "creating model dir <folder>: <cause>", "writing metadata <tmp>: <cause>",
// "finalizing metadata <path>: <cause>". A failure leaves the previous sidecar untouched; after a
// failed rename the temporary file stays (the next write replaces it).
Result<void> write_model_metadata(const std::filesystem::path& path, const ModelMetadata& metadata);

} // namespace ostrel::models
