#include "downloads/hub_model_download.hpp"

#include <limits>

#include "downloads/install_model.hpp"
#include "downloads/local_names.hpp"
#include "downloads/model_download.hpp"
#include "embeddings/embedding_models.hpp"
#include "hub/download_cancel_registry.hpp"
#include "hub/download_progress.hpp"
#include "hub/hub_records.hpp"
#include "hub/hub_reference.hpp"
#include "hub/remote_gguf_header.hpp"
#include "models/gguf_classification.hpp"
#include "models/model_display_name.hpp"

namespace ostrel::downloads {

namespace {

// A file without a usable trained context is served with this many tokens.
constexpr std::uint32_t kDefaultContextLength = 8192;

std::uint32_t context_length_of(const models::GgufHeaderInfo& header)
{
    const auto length = header.context_length.value_or(0);
    if (length == 0 || length > std::numeric_limits<std::uint32_t>::max())
        return kDefaultContextLength;
    return static_cast<std::uint32_t>(length);
}

// The entry for the install routine, or the refusal of a kind that is not installed.
Result<InstallEntry> install_entry(const HubFileDownload& request, const models::GgufHeaderInfo& header,
                                   const models::GgufClassification& classification, const std::string& model_id,
                                   const std::string& quant)
{
    if (const auto* unusable = std::get_if<models::UnusableEmbeddingKind>(&classification))
        return fail("can't install this as an embedding model: ", unusable->reason);
    if (std::holds_alternative<models::UnknownModelKind>(classification))
        return fail(std::string(kUnknownKindText));

    InstallEntry entry;
    entry.origin = InstallOrigin::HubFile;
    entry.repo = request.repo;
    entry.revision = request.revision;
    entry.file = request.file;
    auto& record = entry.record;
    record.id = model_id;
    record.quant = quant;
    record.display_name = models::model_display_name(header.name, request.repo);
    record.context_length = context_length_of(header);
    record.supports_thinking = false;
    record.license = request.license;
    if (const auto* embedding = std::get_if<models::EmbeddingModelKind>(&classification)) {
        record.role = models::ModelRole::Embedding;
        record.supports_tools = false;
        record.pooling = embedding->pooling;
        record.dimensions = embedding->dimensions;
        record.query_prefix = embedding->query_prefix;
        record.document_prefix = embedding->document_prefix;
    } else {
        record.role = models::ModelRole::Chat;
        record.supports_tools = true;
    }
    return entry;
}

} // namespace

Result<models::ModelMetadata> download_hub_file(App& app, Database& database, const hub::HubSite& site,
                                                const std::filesystem::path& models_dir, const HubFileDownload& request,
                                                const std::optional<std::string>& token)
{
    if (!hub::is_valid_repo_id(request.repo) || !hub::is_valid_revision(request.revision) ||
        !hub::is_valid_gguf_path(request.file))
        return fail("invalid Hugging Face repo / revision / file: ", request.repo, " @ ", request.revision, " / ", request.file);
    if (hub::parse_split_gguf_name(request.file))
        return fail(std::string(kSplitModelText));

    // Read on every call, also for an installed model: the hub is asked before anything is decided.
    const auto header = OSTREL_TRY(hub::fetch_remote_gguf_header(site, request.repo, request.revision, request.file, token));
    const auto classification = models::classify_gguf_model(header, request.repo);
    const std::string model_id = hub_model_id(request.repo);
    const std::string quant = quant_from_file_name(request.file);

    if (hub::take_download_cancel(model_id, quant)) {
        hub::emit_download_progress(app, {model_id, quant, 0, 0, "cancelled", std::nullopt});
        return fail(std::string(kDownloadCancelled));
    }
    const auto entry = OSTREL_TRY(install_entry(request, header, classification, model_id, quant));

    auto record = OSTREL_TRY(install_model_file(app, site, models_dir, entry, token));
    if (record.role == models::ModelRole::Embedding && record.dimensions) {
        auto registered = register_embedding_model(database, record.id, *record.dimensions);
        if (!registered)
            return fail("downloaded, but failed to register the embedding model for search: ", registered.error().message());
    }
    return record;
}

} // namespace ostrel::downloads
