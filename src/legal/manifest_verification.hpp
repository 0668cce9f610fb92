#pragma once

#include "legal/builtin_legal_texts.hpp"
#include "legal/legal_manifest.hpp"
#include "util/result.hpp"

namespace ostrel::legal {

// Checks that every document of `manifest`, in manifest order, has a body in `texts` whose
// SHA-256 (64 lowercase hexadecimal digits, compared byte for byte) is the manifest's `sha256`.
// Stops at the first failure:
// - "legal manifest references document id '<id>' but no bundled body is registered in
//   legal::document_body";
// - "legal document '<id>' sha mismatch (manifest=<digest>, actual=<digest>). Run <command>."
// Bodies that the manifest does not list are not looked at. No side effects.
Result<void> verify_legal_manifest(const LegalManifest& manifest, const LegalTextSet& texts);

// The manifest of `texts` parsed (failing as `load_legal_manifest`), then verified as above.
Result<void> verify_legal_manifest(const LegalTextSet& texts);

// The built-in documents against the built-in manifest; start-up runs it before anything else and
// stops when it fails.
Result<void> verify_legal_manifest();

} // namespace ostrel::legal
