#pragma once

// What changed between the approved version of a playbook and the one on disk, position by
// position, for the review before a new approval. Pure: reads both versions, no I/O, no failure.
//
// Positions pair by id first (an id repeated in the old version pairs with its last place), then
// by place for what is left, which pairs a retitled position that stayed where it was. Only the
// pairs made by id can be moved: by rank among those pairs, so positions that only shift because
// others were added or removed are not. Texts compare byte for byte; an absent text differs from
// an empty one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "playbook/playbook.hpp"

namespace ostrel::trust {

struct TextChange {
    std::string old_text;
    std::string new_text;
};

// A field's two values in their JSON form: a string, a boolean, a list of strings, or null.
struct FieldChange {
    std::string field;
    nlohmann::ordered_json old_value;
    nlohmann::ordered_json new_value;
};

struct PositionRef {
    std::string id;
    std::string title;
    std::uint64_t index = 0; // from 1
};

struct PositionMove {
    std::string id;    // the new version's
    std::string title; // the new version's
    std::uint64_t from = 0; // place in the old list, from 1
    std::uint64_t to = 0;   // place in the new list, from 1
};

struct PositionChange {
    std::string id;
    std::string title;
    std::vector<FieldChange> fields; // never empty
};

struct PlaybookDiff {
    std::optional<TextChange> name;
    std::optional<TextChange> description;
    std::vector<FieldChange> header;
    std::vector<PositionRef> added;
    std::vector<PositionRef> removed;
    std::vector<PositionMove> moved;     // by `to`
    std::vector<PositionChange> changed; // by the new place

    bool empty() const;
};

// The field changes of one pair, in the order title, required, priority, preferred, acceptable,
// unacceptable, model_wording, note, source, id.
std::vector<FieldChange> diff_position_fields(const playbook::Position& old_position,
                                              const playbook::Position& new_position);

// `old_content` is the approved version, `new_content` the current one.
PlaybookDiff diff_playbooks(const playbook::PlaybookContent& old_content, const playbook::PlaybookContent& new_content);

// {"name", "description", "header", "added", "removed", "moved", "changed"}.
nlohmann::ordered_json to_json(const PlaybookDiff& diff);

} // namespace ostrel::trust
