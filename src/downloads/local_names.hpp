#pragma once

// How hub names become names in the models folder: `<models>/<model id>/<quant>.gguf`, both one
// path component. A hub repository id becomes a folder name, a file's name gives the
// quantisation label that names its files.

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::downloads {

// ASCII letters, digits, "-", "." and "_" stay, every other character (any non-ASCII byte too)
// becomes "_"; then every ".." becomes "_" until none is left, "." is trimmed from both ends, and
// an empty result is "model".
std::string sanitize_local_id(std::string_view text);

// The local model id of a hub repository: every "/" of the id becomes "__", then sanitized
// ("Org/Model-GGUF" gives "Org__Model-GGUF"; letter case stays).
std::string hub_model_id(std::string_view repo);

// In ASCII upper case: exactly F16, F32, F64, FP16 or BF16; or "IQ" and a digit third; or "Q" and
// a digit second.
bool is_quant_label(std::string_view token);

// The last quantisation label in the file's name (upper case, sanitized), looked for in the
// tokens between "-" and "." and after a "_" inside a token; the sanitized stem when there is none.
std::string quant_from_file_name(std::string_view file_name);

// The current UTC time, "2026-12-15T17:22:04Z".
std::string now_rfc3339();

// The files of one quantisation in its model's folder.
struct QuantFiles {
    std::filesystem::path folder;
    std::filesystem::path gguf;       // <quant>.gguf
    std::filesystem::path part;       // <quant>.gguf.part
    std::filesystem::path quarantine; // <quant>.gguf.quarantine
    std::filesystem::path sidecar;    // <quant>.json
};

QuantFiles quant_files(const std::filesystem::path& models_dir, std::string_view model_id, std::string_view quant);

} // namespace ostrel::downloads
