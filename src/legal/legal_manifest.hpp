#pragma once

// `manifest.json`: what the program knows of each built-in legal document (version, digest of its
// body, title, language, whether acceptance is required, display order and the re-acceptance
// threshold). The manifest is written from the documents at build time by the `legal_manifest`
// target and compiled in with them; it is parsed once per process and shared read-only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legal/builtin_legal_texts.hpp"
#include "util/result.hpp"

namespace ostrel::legal {

// The command that rewrites the manifest from the documents; the failure messages name it.
inline constexpr std::string_view kRegenerateManifestCommand = "cmake --build build --target legal_manifest";

struct LegalDocument {
    std::string id;
    std::string file;    // where the body came from; informational only
    std::string version; // semantic version of the current text
    std::string sha256;  // 64 lowercase hexadecimal digits of the body's SHA-256
    std::string title;
    std::string language;
    bool required = false;
    std::int32_t order = 0;
    // An earlier acceptance of a version at or below this one must be renewed.
    std::string requires_reaccept_above_version;
};

struct LegalManifest {
    std::string manifest_version; // carried, not interpreted
    std::string generated_at;     // carried, not interpreted
    std::vector<LegalDocument> documents; // in manifest order
};

// Parses the text of a manifest strictly: valid JSON, every key present once (`manifest_version`,
// `generated_at`, `documents`; and the nine keys of each document), every value of its type,
// `order` within the signed 32-bit range. Keys not named are ignored; version texts are not
// checked here. Fails with the reader's own description ("missing field `order`", "duplicate
// field `id` at line 3 column 9", ...).
Result<LegalManifest> parse_legal_manifest(std::string_view manifest_json);

// The manifest of `texts`, with the failure worded for the user: "bundled legal manifest.json
// malformed — run <command>". The reader's description is logged, not shown.
Result<LegalManifest> load_legal_manifest(const LegalTextSet& texts);

// The built-in manifest, parsed on the first successful call and then shared by every caller
// until the process ends; safe from any thread, and readers of the parsed value take no lock. A
// failed parse stores nothing, so the next call parses again. Fails as `load_legal_manifest`.
Result<const LegalManifest*> legal_manifest();

// The first document of the manifest with this id, in manifest order; null when there is none.
const LegalDocument* find_document(const LegalManifest& manifest, std::string_view id);

} // namespace ostrel::legal
