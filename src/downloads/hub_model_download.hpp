#pragma once

// One GGUF file of any hub repository installed as a local model: the reference checked and a
// split model refused before any request, the file's header read from the hub and classified
// (only chat and usable embedding models are installed), the record built from the header, the
// install routine run with the access token, and an embedding model made known to semantic search.

#include <filesystem>
#include <optional>
#include <string>

#include "hub/hub_site.hpp"
#include "models/model_metadata.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::downloads {

struct HubFileDownload {
    std::string repo;
    std::string revision = "main";
    std::string file;    // the path in the repository
    std::string license; // as the repository listing gave it, stored unchanged
};

inline constexpr std::string_view kSplitModelText =
    "multi-part (split) GGUF models are not supported yet \u2014 pick a single-file quant";
inline constexpr std::string_view kUnknownKindText =
    "couldn't tell from its GGUF header whether this is a chat or embedding model \u2014 Ostrel supports only those two kinds";

// The installed model's record. Refusals before the install routine leave no folder and send no
// event: "invalid Hugging Face repo / revision / file: <repo> @ <revision> / <file>", the split
// text, the header fetch's texts, "download cancelled" (a pending cancel; its "cancelled" event is
// sent), "can't install this as an embedding model: <reason>", the unknown-kind text. Then the
// install routine's texts, and "downloaded, but failed to register the embedding model for
// search: <error>" after an installed embedding model's "done".
Result<models::ModelMetadata> download_hub_file(App& app, Database& database, const hub::HubSite& site,
                                                const std::filesystem::path& models_dir, const HubFileDownload& request,
                                                const std::optional<std::string>& token);

} // namespace ostrel::downloads
