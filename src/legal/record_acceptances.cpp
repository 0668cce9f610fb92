/*
 * Checks a list of acceptances and records it as one unit. Control runs in a fixed order: validate
 * every entry, obtain the device hash, then insert all rows in one transaction. The public
 * overloads differ in whether the manifest and the identifier cache are passed in or are those of
 * the process; both end in `record_validated`.
 */
#include "legal/record_acceptances.hpp"

#include <vector>

#include "legal/acceptance_rows.hpp"
#include "legal/platform_identity.hpp"
#include "util/log.hpp"
#include "util/time_format.hpp"

namespace ostrel::legal {

namespace {

// The checks that need no manifest. True when they settle the entry as valid (the marketing
// consent); false when the manifest must decide.
Result<bool> validate_fields(const AcceptanceInput& input)
{
    if (input.id.empty())
        return fail("document id is empty");
    if (input.version.empty())
        return fail("document '", input.id, "' version is empty");
    if (input.locale.empty())
        return fail("document '", input.id, "' locale is empty");
    // The marketing consent has a fixed version of its own instead of a manifest entry, so it is
    // settled here and never reaches `find_document`.
    if (input.id == kMarketingDocumentId) {
        if (input.version != kMarketingVersion)
            return fail("marketing version must be ", kMarketingVersion, ", got ", input.version);
        return true;
    }
    return false;
}

Result<void> validate_against(const AcceptanceInput& input, const LegalManifest& manifest)
{
    const auto* document = find_document(manifest, input.id);
    if (!document)
        return fail("unknown document id '", input.id, "'");
    // Versions are compared as exact text, with no semantic ordering: "1.2" does not match
    // "1.2.0", and a newer version is refused just like an older one. Revocations pass through the
    // same check.
    if (input.version != document->version)
        return fail("stale version for '", input.id, "': manifest=", document->version, ", frontend sent ",
                    input.version);
    return ok();
}

// `validate` is a parameter so that each overload decides how an entry finds its manifest, while
// the order of the steps stays in one place.
template <class Validate>
Result<void> record_validated(Database& db, std::span<const AcceptanceInput> inputs, Validate&& validate,
                              InstallIdentifier& identifier, const std::filesystem::path& app_data_dir)
{
    if (inputs.empty())
        return fail("documents list is empty");
    // All entries first: one bad entry must not leave the others recorded.
    for (const auto& input : inputs)
        OSTREL_TRY_VOID(validate(input));

    // Comes after validation because the first call may create the identifier file; a refused list
    // leaves no file behind. The result is needed before the transaction, as every row carries it.
    auto device_id_hash = identifier.device_id_hash(app_data_dir);
    if (!device_id_hash)
        return fail("install_uuid hash failed: ", device_id_hash.error().message());

    // One row object serves all entries. The fields set here are common to the call, including the
    // time, so rows of the same document are ordered by id alone: an acceptance followed by a
    // revocation in one list counts as revoked.
    AcceptanceRow row;
    row.accepted_at = format_rfc3339(now_utc(), UtcSuffix::PlusZero);
    row.app_version = running_app_version();
    row.os_platform = os_platform_name();
    row.device_id_hash = std::move(*device_id_hash);
    auto recorded = db.transaction([&](Connection& connection) -> Result<void> {
        for (const auto& input : inputs) {
            // Every field that varies is assigned anew for each entry, `withdrawn_at` too; without
            // its reset to none, the mark of a revocation would carry over to the next acceptance.
            row.document_id = input.id;
            row.document_version = input.version;
            row.locale = input.locale;
            row.acceptance_method = std::string(wire_name(input.acceptance_method));
            // A withdrawal is recorded as one, so that no reader counts it as consent.
            row.withdrawn_at = input.acceptance_method == AcceptanceMethod::SettingsRevocation
                                   ? std::optional<std::string>(row.accepted_at)
                                   : std::nullopt;
            // Returning the error from the lambda ends the loop at once, and the message names the
            // document whose insert failed.
            if (auto inserted = insert_acceptance(connection, row); !inserted)
                return fail("record ", input.id, " failed: ", inserted.error().message());
        }
        return ok();
    });
    if (!recorded)
        return recorded;
    // Logged only after the transaction has reported success, so the count is that of rows
    // recorded.
    log::get("ostrel_lib::legal")->info("Recorded {} legal acceptance(s)", inputs.size());
    return ok();
}

} // namespace

Result<void> validate_acceptance(const AcceptanceInput& input, const LegalManifest& manifest)
{
    if (OSTREL_TRY(validate_fields(input)))
        return ok();
    return validate_against(input, manifest);
}

Result<void> validate_acceptance(const AcceptanceInput& input)
{
    // The field checks run before the manifest is fetched, so a marketing consent can be validated
    // even when the built-in manifest does not parse.
    if (OSTREL_TRY(validate_fields(input)))
        return ok();
    const auto* manifest = OSTREL_TRY(legal_manifest());
    return validate_against(input, *manifest);
}

Result<void> record_acceptances(Database& db, const LegalManifest& manifest, std::span<const AcceptanceInput> inputs,
                                InstallIdentifier& identifier, const std::filesystem::path& app_data_dir)
{
    return record_validated(
        db, inputs, [&](const AcceptanceInput& input) { return validate_acceptance(input, manifest); }, identifier,
        app_data_dir);
}

Result<void> record_acceptances(Database& db, std::span<const AcceptanceInput> inputs,
                                const std::filesystem::path& app_data_dir)
{
    return record_validated(
        db, inputs, [](const AcceptanceInput& input) { return validate_acceptance(input); },
        process_install_identifier(), app_data_dir);
}

} // namespace ostrel::legal
