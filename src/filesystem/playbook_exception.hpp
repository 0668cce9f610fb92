#pragma once

// One accepted deviation from a playbook, as stored in a document's memory block (the items of
// `ostrel.playbook_exceptions` in the front matter). The playbook check owns what the fields
// mean; this is how one entry is read from and written to YAML, and its JSON form.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.hpp"
#include "util/yaml/yaml_node.hpp"
#include "util/yaml/yaml_reader.hpp"

namespace ostrel {

struct PlaybookException {
    std::string document;
    std::string playbook;
    std::string position;
    std::optional<std::string> accepted_text;
    std::optional<std::string> note;
    std::string date;
    // Keys this record does not name, with their values, in ascending key order.
    std::map<std::string, yaml::Node> extra;

    bool operator==(const PlaybookException& other_entry) const;
};

// Reads one entry from a YAML mapping (an empty value reads as an empty mapping): a missing
// `document`, `playbook`, `position` or `date` gives the empty text, a missing or null
// `accepted_text` or `note` none, and other keys are kept. Fails on a value of the wrong kind
// (a list where a text belongs, a mapping that is a list), a key given twice, or another key
// whose value has no JSON form (see playbook_exception_json): such an entry could not be hashed,
// so it is kept aside as unreadable instead.
Result<PlaybookException> visit_playbook_exceptions(const yaml::Cursor& at);

// The entry as a YAML mapping: `document`, `playbook`, `position`, then `accepted_text` and
// `note` when set, then `date`, then the other keys in ascending order.
yaml::Node serialize_playbook_exception(const PlaybookException& entry);

// The entry as a JSON object in the same key order, the other keys' values in their JSON form
// (null, booleans, numbers, texts, sequences as arrays, mappings as objects in their order).
// Fails for a value that has none: an infinite or not-a-number float, a local tag, or a mapping
// key that is a list, a mapping or null.
Result<nlohmann::ordered_json> playbook_exception_json(const PlaybookException& entry);

} // namespace ostrel
