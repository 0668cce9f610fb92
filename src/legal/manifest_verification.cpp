/*
 * Compares the manifest's digests with digests computed afresh from the texts. The overloads
 * differ only in where the manifest and texts come from; the one taking both does the comparison.
 */
#include "legal/manifest_verification.hpp"

#include "legal/legal_body.hpp"
#include "util/content_hash.hpp"

namespace ostrel::legal {

Result<void> verify_legal_manifest(const LegalManifest& manifest, const LegalTextSet& texts)
{
    for (const auto& document : manifest.documents) {
        auto body = document_body(texts, document.id);
        if (!body)
            return fail("legal manifest references document id '", document.id,
                        "' but no bundled body is registered in legal::document_body");
        // The digest is taken over the body without front matter, so an edit confined to the front
        // matter passes this check while one changed byte of the body does not.
        auto actual = sha256_hex(*body);
        if (actual != document.sha256)
            return fail("legal document '", document.id, "' sha mismatch (manifest=", document.sha256,
                        ", actual=", actual, "). Run ", kRegenerateManifestCommand, ".");
    }
    return ok();
}

Result<void> verify_legal_manifest(const LegalTextSet& texts)
{
    // This manifest is parsed for this call alone and does not enter the process-wide cache.
    auto manifest = OSTREL_TRY(load_legal_manifest(texts));
    return verify_legal_manifest(manifest, texts);
}

Result<void> verify_legal_manifest()
{
    const auto* manifest = OSTREL_TRY(legal_manifest());
    return verify_legal_manifest(*manifest, builtin_legal_texts());
}

} // namespace ostrel::legal
