#include "legal/legal_manifest.hpp"

#include <atomic>
#include <memory>

#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"
#include "util/log.hpp"

namespace ostrel::legal {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kManifestFields[] = {"manifest_version", "generated_at", "documents"};
constexpr std::string_view kDocumentFields[] = {
    "id", "file", "version", "sha256", "title", "language", "required", "order", "requires_reaccept_above_version",
};

Result<LegalDocument> read_document(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct LegalDocument", kDocumentFields));
    LegalDocument document;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: document.id = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: document.file = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: document.version = OSTREL_TRY(json::read_string(member->value)); break;
        case 3: document.sha256 = OSTREL_TRY(json::read_string(member->value)); break;
        case 4: document.title = OSTREL_TRY(json::read_string(member->value)); break;
        case 5: document.language = OSTREL_TRY(json::read_string(member->value)); break;
        case 6: document.required = OSTREL_TRY(json::read_bool(member->value)); break;
        case 7: document.order = OSTREL_TRY(json::read_i32(member->value)); break;
        case 8: document.requires_reaccept_above_version = OSTREL_TRY(json::read_string(member->value)); break;
        default: break; // keys the manifest format does not name are ignored
        }
    }
    for (std::size_t field = 0; field < std::size(kDocumentFields); ++field)
        OSTREL_TRY_VOID(object.require(field));
    return document;
}

Result<std::vector<LegalDocument>> read_documents(const Json& value)
{
    if (!value.is_array())
        return fail(json::mismatch(value, "a sequence"));
    std::vector<LegalDocument> documents;
    documents.reserve(value.size());
    for (const auto& item : value)
        documents.push_back(OSTREL_TRY(read_document(item)));
    return documents;
}

Error manifest_malformed(const Error& cause)
{
    log::get("ostrel_lib::legal")->error("bundled legal manifest.json does not parse: {}", cause.message());
    return Error::make("bundled legal manifest.json malformed — run ", kRegenerateManifestCommand);
}

} // namespace

Result<LegalManifest> parse_legal_manifest(std::string_view manifest_json)
{
    auto tree = OSTREL_TRY(json::parse_strict_ordered(manifest_json, json::DuplicateKeys::Refuse));
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(tree, "struct LegalManifest", kManifestFields));
    LegalManifest manifest;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: manifest.manifest_version = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: manifest.generated_at = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: manifest.documents = OSTREL_TRY(read_documents(member->value)); break;
        default: break;
        }
    }
    for (std::size_t field = 0; field < std::size(kManifestFields); ++field)
        OSTREL_TRY_VOID(object.require(field));
    return manifest;
}

Result<LegalManifest> load_legal_manifest(const LegalTextSet& texts)
{
    auto manifest = parse_legal_manifest(texts.manifest_json);
    if (!manifest)
        return fail(manifest_malformed(manifest.error()));
    return manifest;
}

Result<const LegalManifest*> legal_manifest()
{
    // Filled once and never replaced: a pointer published with release order is read without a
    // lock. Two first callers may both parse; the value stored first stays and the other is dropped.
    static std::atomic<const LegalManifest*> slot{nullptr};
    if (const auto* stored = slot.load(std::memory_order_acquire))
        return stored;
    auto parsed = OSTREL_TRY(load_legal_manifest(builtin_legal_texts()));
    auto candidate = std::make_unique<const LegalManifest>(std::move(parsed));
    const LegalManifest* expected = nullptr;
    if (slot.compare_exchange_strong(expected, candidate.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return candidate.release(); // lives until the process ends
    return expected;
}

const LegalDocument* find_document(const LegalManifest& manifest, std::string_view id)
{
    for (const auto& document : manifest.documents)
        if (document.id == id)
            return &document;
    return nullptr;
}

} // namespace ostrel::legal
