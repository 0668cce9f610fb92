/*
 * Turns the manifest text into typed records and shares one parsed copy of the built-in manifest
 * across the process. Parsing runs in two steps, text to JSON tree and then tree to records
 * through the field tables. `load_legal_manifest` swaps the reader's error for the user's message,
 * and `legal_manifest` caches only a value that came through without one.
 */
#include "legal/legal_manifest.hpp"

#include <atomic>
#include <memory>

#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"
#include "util/log.hpp"

namespace ostrel::legal {

namespace {

using Json = nlohmann::ordered_json;

// Every field is required; keys the manifest format does not name are ignored.
constexpr Field<LegalDocument, Json> kDocumentFields[] = {
    read_only_member<Json, &LegalDocument::id>("id", Presence::Required),
    read_only_member<Json, &LegalDocument::file>("file", Presence::Required),
    read_only_member<Json, &LegalDocument::version>("version", Presence::Required),
    read_only_member<Json, &LegalDocument::sha256>("sha256", Presence::Required),
    read_only_member<Json, &LegalDocument::title>("title", Presence::Required),
    read_only_member<Json, &LegalDocument::language>("language", Presence::Required),
    read_only_member<Json, &LegalDocument::required>("required", Presence::Required),
    read_only_member<Json, &LegalDocument::order>("order", Presence::Required),
    read_only_member<Json, &LegalDocument::requires_reaccept_above_version>("requires_reaccept_above_version", Presence::Required),
};

Result<LegalDocument> read_document(const Json& value)
{
    return json::read_record(value, "struct LegalDocument", kDocumentFields);
}

// Reads the `documents` array in order; the first entry that does not read ends the whole parse
// with its error. An empty array gives an empty list.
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

// `documents` goes through `read_documents`, which applies `kDocumentFields` to each element.
constexpr Field<LegalManifest, Json> kManifestFields[] = {
    read_only_member<Json, &LegalManifest::manifest_version>("manifest_version", Presence::Required),
    read_only_member<Json, &LegalManifest::generated_at>("generated_at", Presence::Required),
    read_by<Json, &LegalManifest::documents, read_documents>("documents", Presence::Required),
};

// Splits the failure in two: the log gets the exact cause, the returned error names the command to
// run.
Error manifest_malformed(const Error& cause)
{
    log::get("ostrel_lib::legal")->error("bundled legal manifest.json does not parse: {}", cause.message());
    return Error::make("bundled legal manifest.json malformed — run ", kRegenerateManifestCommand);
}

} // namespace

Result<LegalManifest> parse_legal_manifest(std::string_view manifest_json)
{
    // Duplicate keys must be refused while the text is parsed, before `read_record` looks up
    // fields in the finished tree.
    auto tree = OSTREL_TRY(json::parse_strict_ordered(manifest_json, json::DuplicateKeys::Refuse));
    return json::read_record(tree, "struct LegalManifest", kManifestFields);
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
    // The acquire load pairs with the release in the exchange below: a thread that sees the
    // pointer also sees the finished manifest behind it.
    if (const auto* stored = slot.load(std::memory_order_acquire))
        return stored;
    auto parsed = OSTREL_TRY(load_legal_manifest(builtin_legal_texts()));
    auto candidate = std::make_unique<const LegalManifest>(std::move(parsed));
    const LegalManifest* expected = nullptr;
    // The exchange succeeds only while the slot is still null. Ownership is released only then;
    // otherwise `candidate` deletes its own copy on return.
    if (slot.compare_exchange_strong(expected, candidate.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return candidate.release(); // lives until the process ends
    // A failed exchange has written the pointer stored by the other caller into `expected`, so
    // both callers return the same manifest.
    return expected;
}

const LegalDocument* find_document(const LegalManifest& manifest, std::string_view id)
{
    // The pointer returned refers into `manifest.documents`, so it is valid only while that vector
    // lives and is not changed.
    for (const auto& document : manifest.documents)
        if (document.id == id)
            return &document;
    return nullptr;
}

} // namespace ostrel::legal
