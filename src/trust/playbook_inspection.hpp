#pragma once

// Two read-only looks at a playbook file for the page: the inspection before an approval (the
// parsed playbook, its hash, its trust state, what changed since the approved version, and the
// size of its condensed form), and one position's guidance for a finding of an earlier check.
// Both read files, so callers run them as blocking work.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "playbook/loaded_playbook.hpp"
#include "trust/playbook_diff.hpp"
#include "trust/trust_registry.hpp"
#include "util/result.hpp"

namespace ostrel::trust {

struct PlaybookInspection {
    std::string path;
    std::string file_name;
    std::string hash;
    TrustState trust;
    playbook::ParsedPlaybook playbook;
    std::optional<PlaybookDiff> diff; // only while `trust` is Changed
    std::uint32_t head_tokens = 0;
};

struct PositionDetail {
    std::string id;
    std::string title;
    std::optional<std::string> note;
    std::optional<std::string> model_wording;
};

// {"path", "file_name", "hash", "trust", "playbook", "diff", "head_tokens"}.
nlohmann::ordered_json to_json(const PlaybookInspection& inspection);
// {"id", "title", "note", "model_wording"}.
nlohmann::ordered_json to_json(const PositionDetail& detail);

// The loader's sentence on failure. "changed" is reported only with a diff to show: without a
// readable snapshot of the approved version, or when the diff against it is empty, the state
// falls back to "unapproved". May record an approved playbook that moved (check_playbook_trust).
Result<PlaybookInspection> inspect_playbook(std::string_view path, TrustRegistry& trust);

// The first position whose id is exactly `position_id`, while the playbook's hash is still
// `expected_hash`: "The playbook changed since this check. Run the check again." otherwise, and
// "This position is no longer in the playbook." when no position has that id.
Result<PositionDetail> find_playbook_position(std::string_view path, std::string_view position_id,
                                              std::string_view expected_hash);

// ceil(bytes / 4) of the condensed playbook's compact JSON, held at the largest u32.
std::uint32_t playbook_head_tokens(const playbook::ParsedPlaybook& parsed);

} // namespace ostrel::trust
