#pragma once

// Which legal documents the user still has to accept: the required documents of the manifest that
// were never accepted, or whose latest counted acceptance is at or below the manifest's
// re-acceptance threshold. Derived afresh at every call from the manifest and the rows on disk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/database.hpp"
#include "legal/legal_manifest.hpp"
#include "util/result.hpp"

namespace ostrel::legal {

struct RequiredAcceptance {
    std::string id;
    std::string version; // the version to accept
    std::string title;
    std::string language;
    std::int32_t order = 0;
    std::optional<std::string> previously_accepted_version;
};

// {id, version, title, language, order, previously_accepted_version (null when none)}.
nlohmann::ordered_json to_json(const RequiredAcceptance& required);
nlohmann::ordered_json to_json(const std::vector<RequiredAcceptance>& required);

// Whether `document` must be accepted (again) given the latest counted acceptance: always without
// one; otherwise exactly when that version is at or below `requires_reaccept_above_version`. The
// document's current version plays no part. Fails, checking the stored version first, with
// "invalid previously-accepted version '<v>'" or "invalid requires_reaccept_above_version '<t>'
// for doc '<id>'" when either is not a strict semantic version.
Result<bool> needs_reacceptance(const LegalDocument& document, const std::optional<std::string>& previously_accepted_version);

// The documents of `manifest` with `required` true that need acceptance, each entry on its own
// (two entries of one id may both be listed), sorted stably by `order`. Holds the `Database` lock
// for all its queries. Fails with SQLite's message or the re-acceptance rule's message.
Result<std::vector<RequiredAcceptance>> list_required_acceptances(Database& db, const LegalManifest& manifest);

// The same for the built-in manifest; its parse error is the result.
Result<std::vector<RequiredAcceptance>> list_required_acceptances(Database& db);

} // namespace ostrel::legal
