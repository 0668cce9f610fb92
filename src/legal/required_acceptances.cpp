/*
 * Decides which required documents the user must accept and turns that list into JSON. The listing
 * fetches the latest counted acceptance of each required document, passes it to the threshold test
 * and keeps the documents for which the test says yes. An error from a query or a version parse
 * ends the whole listing, so a partial list is never returned.
 */
#include "legal/required_acceptances.hpp"

#include <algorithm>

#include "legal/acceptance_rows.hpp"
#include "legal/semantic_version.hpp"

namespace ostrel::legal {

nlohmann::ordered_json to_json(const RequiredAcceptance& required)
{
    // Both arms of the conditional are written as JSON values because they need a common type; a
    // default-constructed one is null.
    return {
        {"id", required.id},
        {"version", required.version},
        {"title", required.title},
        {"language", required.language},
        {"order", required.order},
        {"previously_accepted_version",
         required.previously_accepted_version ? nlohmann::ordered_json(*required.previously_accepted_version) : nlohmann::ordered_json()},
    };
}

nlohmann::ordered_json to_json(const std::vector<RequiredAcceptance>& required)
{
    auto list = nlohmann::ordered_json::array();
    for (const auto& entry : required)
        list.push_back(to_json(entry));
    return list;
}

Result<bool> needs_reacceptance(const LegalDocument& document, const std::optional<std::string>& previously_accepted_version)
{
    if (!previously_accepted_version)
        return true;
    auto accepted = parse_semantic_version(*previously_accepted_version);
    if (!accepted)
        return fail("invalid previously-accepted version '", *previously_accepted_version, "'");
    auto threshold = parse_semantic_version(document.requires_reaccept_above_version);
    if (!threshold)
        return fail("invalid requires_reaccept_above_version '", document.requires_reaccept_above_version,
                    "' for doc '", document.id, "'");
    // Equality still asks again: with a threshold of 1.2.0, an accepted 1.2.0 must be accepted
    // anew, while 1.2.1 is enough.
    return compare_versions(*accepted, *threshold) <= 0;
}

Result<std::vector<RequiredAcceptance>> list_required_acceptances(Database& db, const LegalManifest& manifest)
{
    std::vector<RequiredAcceptance> required;
    // Every query in the loop goes through this one handle, so it has to stay alive until the loop
    // ends.
    auto locked = db.lock();
    for (const auto& document : manifest.documents) {
        if (!document.required)
            continue;
        auto previous = OSTREL_TRY(latest_counted_acceptance(*locked, document.id));
        if (!OSTREL_TRY(needs_reacceptance(document, previous)))
            continue;
        required.push_back({document.id, document.version, document.title, document.language, document.order,
                            std::move(previous)});
    }
    // Stable, so documents with equal `order` stay in manifest order.
    std::stable_sort(required.begin(), required.end(),
                     [](const RequiredAcceptance& left, const RequiredAcceptance& right) { return left.order < right.order; });
    return required;
}

Result<std::vector<RequiredAcceptance>> list_required_acceptances(Database& db)
{
    const auto* manifest = OSTREL_TRY(legal_manifest());
    return list_required_acceptances(db, *manifest);
}

} // namespace ostrel::legal
