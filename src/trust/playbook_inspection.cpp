/*
 * Loads a playbook file afresh on each call, either to show how it stands with the trust registry
 * or to fetch the guidance of one position. The inspection checks the loaded hash against the
 * registry, compares with the approved snapshot when the playbook changed, and moves the loaded
 * parts into its result last. The position lookup does not consult the registry; it relies on the
 * hash the caller kept from an earlier check.
 */
#include "trust/playbook_inspection.hpp"

#include <limits>

#include "playbook/playbook_json.hpp"
#include "playbook/run_plan.hpp"
#include "trust/content_hash.hpp"
#include "trust/playbook_loader.hpp"

namespace ostrel::trust {

std::uint32_t playbook_head_tokens(const playbook::ParsedPlaybook& parsed)
{
    const std::uint64_t bytes =
        playbook::compact_json_text(playbook::to_json(playbook::summarize_playbook(parsed))).size();
    // Adding 3 rounds the division up: 8 bytes give 11 / 4 = 2 tokens, 9 bytes give 12 / 4 = 3.
    // The sum stays in 64 bits and is capped before it is narrowed, so a huge text cannot wrap
    // round to a small count.
    const std::uint64_t tokens = (bytes + 3) / 4;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(tokens, std::numeric_limits<std::uint32_t>::max()));
}

Result<PlaybookInspection> inspect_playbook(std::string_view path, TrustRegistry& trust)
{
    playbook::LoadedPlaybook loaded = OSTREL_TRY(load_playbook_file(path));
    PlaybookInspection inspection;
    inspection.trust = check_playbook_trust(trust, loaded.path, loaded.hash);
    if (inspection.trust.kind == TrustStateKind::Changed) {
        std::optional<PlaybookDiff> diff;
        // A snapshot that does not load leaves `diff` unset, so it ends in the same branch below
        // as a diff without content.
        if (auto approved = load_snapshot(trust.app_data(), inspection.trust.previous_hash))
            diff = diff_playbooks(*approved, playbook_content_from_parsed(loaded.parsed));
        if (diff && !diff->empty())
            inspection.diff = std::move(diff);
        else
            inspection.trust = TrustState{TrustStateKind::Unapproved, {}};
    }
    // Has to be counted before `loaded.parsed` is moved into the result further down.
    inspection.head_tokens = playbook_head_tokens(loaded.parsed);
    inspection.path = std::move(loaded.path);
    inspection.file_name = std::move(loaded.file_name);
    inspection.hash = std::move(loaded.hash);
    inspection.playbook = std::move(loaded.parsed);
    return inspection;
}

Result<PositionDetail> find_playbook_position(std::string_view path, std::string_view position_id,
                                              std::string_view expected_hash)
{
    const playbook::LoadedPlaybook loaded = OSTREL_TRY(load_playbook_file(path));
    // Checked before the search, because a position with the same id in an edited playbook could
    // carry other guidance than the check was based on.
    if (loaded.hash != expected_hash)
        return fail("The playbook changed since this check. Run the check again.");
    // The texts are copied into the result, since `loaded` ends with this call.
    for (const playbook::Position& position : loaded.parsed.positions)
        if (position.id == position_id)
            return PositionDetail{position.id, position.title, position.note, position.model_wording};
    return fail("This position is no longer in the playbook.");
}

nlohmann::ordered_json to_json(const PlaybookInspection& inspection)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = inspection.path;
    out["file_name"] = inspection.file_name;
    out["hash"] = inspection.hash;
    out["trust"] = to_json(inspection.trust);
    out["playbook"] = playbook::to_json(inspection.playbook);
    // Null unless the trust state is Changed, as inspect_playbook sets the two together.
    out["diff"] = inspection.diff ? to_json(*inspection.diff) : nlohmann::ordered_json(nullptr);
    out["head_tokens"] = inspection.head_tokens;
    return out;
}

nlohmann::ordered_json to_json(const PositionDetail& detail)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = detail.id;
    out["title"] = detail.title;
    out["note"] = playbook::optional_text(detail.note);
    out["model_wording"] = playbook::optional_text(detail.model_wording);
    return out;
}

} // namespace ostrel::trust
