#pragma once

// Recording the user's acceptances: what the page sends is checked against the manifest, then the
// whole call is written as one transaction, so a call either records every entry or none.

#include <filesystem>
#include <span>

#include "database/database.hpp"
#include "legal/acceptance_input.hpp"
#include "legal/install_uuid.hpp"
#include "legal/legal_manifest.hpp"
#include "util/result.hpp"

namespace ostrel::legal {

// Checks one entry, the first failure giving the text:
// "document id is empty"; "document '<id>' version is empty"; "document '<id>' locale is empty";
// for "marketing": "marketing version must be 1.0.0, got <version>" (the manifest is not
// consulted); "unknown document id '<id>'"; "stale version for '<id>': manifest=<version>,
// frontend sent <version>" when the version is not byte for byte the manifest's current one. The
// first manifest entry of the id decides.
Result<void> validate_acceptance(const AcceptanceInput& input, const LegalManifest& manifest);

// The same against the built-in manifest, which is read only when the entry needs it; the
// manifest's parse error is then the result.
Result<void> validate_acceptance(const AcceptanceInput& input);

// Records `inputs` against `manifest`:
// 1. none: "documents list is empty";
// 2. every entry validated first, in array order; the first failure is the result;
// 3. the device hash from `identifier` for `app_data_dir`; failure: "install_uuid hash failed: "
//    and its message;
// 4. one row per entry, in array order, all with the same `accepted_at` (now, UTC, RFC 3339 with
//    "+00:00"), inside one transaction; a failed insert gives "record <id> failed: " and SQLite's
//    message. A revocation's row has `withdrawn_at` set to that time.
// On any failure nothing is recorded, so the page may simply send the same list again.
Result<void> record_acceptances(Database& db, const LegalManifest& manifest, std::span<const AcceptanceInput> inputs,
                                InstallIdentifier& identifier, const std::filesystem::path& app_data_dir);

// The same with the built-in manifest and the process-wide install identifier.
Result<void> record_acceptances(Database& db, std::span<const AcceptanceInput> inputs,
                                const std::filesystem::path& app_data_dir);

} // namespace ostrel::legal
