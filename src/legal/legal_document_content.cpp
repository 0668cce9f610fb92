/*
 * Joins a document's manifest entry with its text to give what a reader is shown. The manifest is
 * asked first and the text set second, so an id must be known to both.
 */
#include "legal/legal_document_content.hpp"

#include "legal/legal_body.hpp"

namespace ostrel::legal {

nlohmann::ordered_json to_json(const LegalDocumentContent& content)
{
    // The ordered JSON type keeps the keys in the order written here.
    return {
        {"id", content.id},
        {"version", content.version},
        {"title", content.title},
        {"language", content.language},
        {"body_markdown", content.body_markdown},
    };
}

Result<LegalDocumentContent> legal_document_content(const LegalManifest& manifest, const LegalTextSet& texts,
                                                    std::string_view id)
{
    const auto* document = find_document(manifest, id);
    if (!document)
        return fail("unknown legal document id: ", id);
    auto body = document_body(texts, id);
    if (!body)
        return fail("no bundled body registered for id: ", id);
    // The strings are copied, so the result stays valid apart from the manifest and the texts it
    // came from.
    return LegalDocumentContent{document->id, document->version, document->title, document->language, std::string(*body)};
}

Result<LegalDocumentContent> legal_document_content(std::string_view id)
{
    const auto* manifest = OSTREL_TRY(legal_manifest());
    return legal_document_content(*manifest, builtin_legal_texts(), id);
}

} // namespace ostrel::legal
