#pragma once

// The one JSON form of the playbook records: written compact, keys in their declared order, every
// key present (null for an absent value, [] for an empty list), with the standard escapes only
// (quote, backslash, \b \t \n \f \r, \u00XX for the other control characters; "/" and non-ASCII
// as they are). The bytes matter: the content hash is taken over them, and a snapshot file holds
// exactly them.
//
// JSON of these records is read in one place only, a snapshot read back; that reader is strict
// about types and duplicate keys but takes any key order and skips keys it does not know.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "playbook/playbook.hpp"
#include "util/result.hpp"

namespace ostrel::playbook {

// The condensed playbook a run's heads are rendered from: no description, and of each position
// only what the model weighs a clause against.
struct PositionSummary {
    std::string id;
    std::string title;
    std::string preferred;
    std::vector<std::string> acceptable;
    std::optional<std::string> unacceptable;
};

struct PlaybookSummary {
    std::string name;
    PlaybookHeader header;
    std::vector<PositionSummary> positions;
};

// An absent text as null; a list of texts as an array (every field writer of the JSON form uses them).
nlohmann::ordered_json optional_text(const std::optional<std::string>& text);
nlohmann::ordered_json text_list(const std::vector<std::string>& texts);

nlohmann::ordered_json to_json(const PlaybookHeader& header);
nlohmann::ordered_json to_json(const Position& position);
nlohmann::ordered_json to_json(const PlaybookContent& content);
nlohmann::ordered_json to_json(const PlaybookDiagnostic& diagnostic);
nlohmann::ordered_json to_json(const ParsedPlaybook& parsed);
nlohmann::ordered_json to_json(const PositionSummary& position);
nlohmann::ordered_json to_json(const PlaybookSummary& summary);

// The compact bytes of any of the values above.
std::string compact_json_text(const nlohmann::ordered_json& value);

// compact_json_text(to_json(content)): the snapshot's bytes, and the inside of the hash input.
std::string playbook_content_json(const PlaybookContent& content);

// A snapshot's text read back: exactly one JSON object (white space around it allowed), keys in
// any order, unknown keys skipped, a key given twice anywhere refused; the required keys present
// and every value of its exact type ("high", "medium" or "low" for the priority). The refusal says
// what was wrong.
Result<PlaybookContent> read_playbook_content(std::string_view text);

} // namespace ostrel::playbook
