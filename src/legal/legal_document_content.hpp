#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "legal/builtin_legal_texts.hpp"
#include "legal/legal_manifest.hpp"
#include "util/result.hpp"

namespace ostrel::legal {

// One legal document for display.
struct LegalDocumentContent {
    std::string id;
    std::string version;
    std::string title;
    std::string language;
    std::string body_markdown; // the body without its front matter
};

// {id, version, title, language, body_markdown}.
nlohmann::ordered_json to_json(const LegalDocumentContent& content);

// The document `id` as the first manifest entry of that id describes it, with its body from
// `texts`; documents that need no acceptance are served too. Fails with "unknown legal document
// id: <id>" when the manifest does not list it, "no bundled body registered for id: <id>" when
// `texts` has no body for it.
Result<LegalDocumentContent> legal_document_content(const LegalManifest& manifest, const LegalTextSet& texts,
                                                    std::string_view id);

// The same with the built-in manifest (its parse error is the result) and the built-in texts.
Result<LegalDocumentContent> legal_document_content(std::string_view id);

} // namespace ostrel::legal
