#pragma once

// One accepted deviation from a playbook, as stored in a document's memory block (the items of
// `ostrel.playbook_exceptions` in the front matter). The playbook check owns what the fields
// mean; this is only how one entry is read from and written to YAML.

#include <map>
#include <optional>
#include <string>

#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel {

struct PlaybookException {
    std::string document;
    std::string playbook;
    std::string position;
    std::string date;
    std::optional<std::string> accepted_text;
    std::optional<std::string> note;
    // Keys this record does not name, with their values, in ascending key order.
    std::map<std::string, yaml::Node> other;

    bool operator==(const PlaybookException& other_entry) const;
};

// Reads one entry from a YAML mapping (an empty value reads as an empty mapping): a missing
// `document`, `playbook`, `position` or `date` gives the empty text, a missing `accepted_text`
// or `note` none, and other keys are kept. Fails only on a value of the wrong kind (a list
// where a text belongs, a mapping that is a list) or a key given twice.
Result<PlaybookException> visit_playbook_exceptions(const yaml::Cursor& at);

// The entry as a YAML mapping: `document`, `playbook`, `position`, then `accepted_text` and
// `note` when set, then `date`, then the other keys in ascending order.
yaml::Node serialize_playbook_exception(const PlaybookException& entry);

} // namespace ostrel
