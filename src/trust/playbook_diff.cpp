/*
 * Compares two versions of a playbook and turns the differences into JSON. After the name,
 * description and header, diff_playbooks gives each new position at most one old partner, first by
 * id and then by place. Moves come from the pairs made by id and field changes from all pairs; new
 * positions left without a partner are added, old ones removed. The pairing has to be complete
 * before any of those lists is filled, since they all read its outcome.
 */
#include "trust/playbook_diff.hpp"

#include <algorithm>
#include <unordered_map>

#include "playbook/playbook_json.hpp"

namespace ostrel::trust {

namespace {

using Json = nlohmann::ordered_json;
using playbook::PlaybookContent;
using playbook::Position;
using playbook::optional_text;
using playbook::text_list;

std::optional<TextChange> text_change(const std::string& old_text, const std::string& new_text)
{
    if (old_text == new_text)
        return std::nullopt;
    return TextChange{old_text, new_text};
}

// Adds nothing when the values are equal, so callers can take an empty `changes` to mean no
// difference.
void compare_optional(std::vector<FieldChange>& changes, std::string_view field, const std::optional<std::string>& a,
                      const std::optional<std::string>& b)
{
    if (a != b)
        changes.push_back({std::string(field), optional_text(a), optional_text(b)});
}

Json to_json(const TextChange& change)
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the output.
    Json out = Json::object();
    out["old"] = change.old_text;
    out["new"] = change.new_text;
    return out;
}

Json to_json(const FieldChange& change)
{
    Json out = Json::object();
    out["field"] = change.field;
    out["old"] = change.old_value;
    out["new"] = change.new_value;
    return out;
}

Json to_json(const PositionRef& ref)
{
    Json out = Json::object();
    out["id"] = ref.id;
    out["title"] = ref.title;
    out["index"] = ref.index;
    return out;
}

} // namespace

bool PlaybookDiff::empty() const
{
    // Has to cover each member of the struct: inspect_playbook stops reporting a playbook as
    // changed when this is true, so a member left out here would hide its changes.
    return !name && !description && header.empty() && added.empty() && removed.empty() && moved.empty() &&
           changed.empty();
}

std::vector<FieldChange> diff_position_fields(const Position& a, const Position& b)
{
    // The checks run in the order the result is promised in; moving one reorders the output.
    std::vector<FieldChange> changes;
    if (a.title != b.title)
        changes.push_back({"title", a.title, b.title});
    if (a.required != b.required)
        changes.push_back({"required", a.required, b.required});
    if (a.priority != b.priority)
        changes.push_back({"priority", std::string(playbook::priority_name(a.priority)),
                           std::string(playbook::priority_name(b.priority))});
    if (a.preferred != b.preferred)
        changes.push_back({"preferred", a.preferred, b.preferred});
    if (a.acceptable != b.acceptable)
        changes.push_back({"acceptable", text_list(a.acceptable), text_list(b.acceptable)});
    compare_optional(changes, "unacceptable", a.unacceptable, b.unacceptable);
    compare_optional(changes, "model_wording", a.model_wording, b.model_wording);
    compare_optional(changes, "note", a.note, b.note);
    compare_optional(changes, "source", a.source, b.source);
    // Can differ only in a pair made by place, since a pair made by id has equal ids.
    if (a.id != b.id)
        changes.push_back({"id", a.id, b.id});
    return changes;
}

PlaybookDiff diff_playbooks(const PlaybookContent& old_content, const PlaybookContent& new_content)
{
    PlaybookDiff diff;
    diff.name = text_change(old_content.name, new_content.name);
    diff.description = text_change(old_content.description, new_content.description);
    compare_optional(diff.header, "agreement_type", old_content.header.agreement_type,
                     new_content.header.agreement_type);
    compare_optional(diff.header, "our_side", old_content.header.our_side, new_content.header.our_side);
    compare_optional(diff.header, "governing_law", old_content.header.governing_law, new_content.header.governing_law);

    const std::vector<Position>& olds = old_content.positions;
    const std::vector<Position>& news = new_content.positions;
    // With the old ids A, B, A this holds A at 2 and B at 1. Old place 0 is then left to the
    // pairing by place, or ends up as removed.
    std::unordered_map<std::string, std::size_t> old_place_of_id;
    for (std::size_t place = 0; place < olds.size(); ++place)
        old_place_of_id[olds[place].id] = place; // the last place of a repeated id

    // The old place each new position is paired with, and whether that pair was made by id.
    std::vector<std::optional<std::size_t>> partner(news.size());
    std::vector<bool> by_id(news.size(), false);
    std::vector<bool> old_paired(olds.size(), false);
    for (std::size_t place = 0; place < news.size(); ++place) {
        const auto found = old_place_of_id.find(news[place].id);
        // An old place pairs once: a new version holding one id twice pairs only its first.
        if (found == old_place_of_id.end() || old_paired[found->second])
            continue;
        partner[place] = found->second;
        by_id[place] = true;
        old_paired[found->second] = true;
    }
    // Pairs what is left only where both sides are free at the same place. Old A, B, C against new
    // A, X, C pairs B with X at place 1, reported as a change that includes the id. Old A, B
    // against new X, A, B pairs nothing here, because old place 0 already belongs to A, so X is
    // added.
    for (std::size_t place = 0; place < std::min(olds.size(), news.size()); ++place) {
        if (old_paired[place] || partner[place])
            continue;
        partner[place] = place;
        old_paired[place] = true;
    }

    // Moves: the pairs made by id, ranked once by old place and once by new place.
    std::vector<std::size_t> id_pairs; // new places, ascending: the rank by new place
    for (std::size_t place = 0; place < news.size(); ++place)
        if (by_id[place])
            id_pairs.push_back(place);
    std::vector<std::size_t> by_old_place = id_pairs;
    // Each old place is paired at most once, so no two elements compare equal and the order is
    // fully determined.
    std::sort(by_old_place.begin(), by_old_place.end(),
              [&](std::size_t a, std::size_t b) { return *partner[a] < *partner[b]; });
    // Old A, B against new X, A, B gives ranks 0 and 1 on both sides, so nothing moved although
    // both places shifted. Old A, B, C against new C, A, B gives C the old rank 2 and the new rank
    // 0, A 0 and 1, B 1 and 2, so all three are reported.
    for (std::size_t rank = 0; rank < id_pairs.size(); ++rank) {
        const std::size_t place = id_pairs[rank];
        // The search always finds `place`, because by_old_place holds the same elements as
        // id_pairs in another order.
        const std::size_t old_rank = static_cast<std::size_t>(
            std::find(by_old_place.begin(), by_old_place.end(), place) - by_old_place.begin());
        // Ranks only decide whether a position moved; the places reported are those in the full
        // lists, counted from 1.
        if (old_rank != rank)
            diff.moved.push_back({news[place].id, news[place].title, *partner[place] + 1, place + 1});
    }

    for (std::size_t place = 0; place < news.size(); ++place) {
        if (!partner[place]) {
            diff.added.push_back({news[place].id, news[place].title, place + 1});
            continue;
        }
        // Compares pairs of both kinds, so a position can be listed as moved and as changed at
        // once. Pairs without a difference are skipped, which keeps `fields` from ever being
        // empty.
        auto fields = diff_position_fields(olds[*partner[place]], news[place]);
        if (!fields.empty())
            diff.changed.push_back({news[place].id, news[place].title, std::move(fields)});
    }
    // The index given here is a place in the old list, while that of an added position is a place
    // in the new one.
    for (std::size_t place = 0; place < olds.size(); ++place)
        if (!old_paired[place])
            diff.removed.push_back({olds[place].id, olds[place].title, place + 1});
    return diff;
}

Json to_json(const PlaybookDiff& diff)
{
    Json out = Json::object();
    // The key is written even without a change, with null as its value, so readers find the same
    // keys in each diff.
    out["name"] = diff.name ? to_json(*diff.name) : Json(nullptr);
    out["description"] = diff.description ? to_json(*diff.description) : Json(nullptr);
    // Started explicitly as an array: a default Json is null, so a list without elements would
    // otherwise come out as null instead of [].
    Json header = Json::array();
    for (const FieldChange& change : diff.header)
        header.push_back(to_json(change));
    out["header"] = std::move(header);
    Json added = Json::array();
    for (const PositionRef& ref : diff.added)
        added.push_back(to_json(ref));
    out["added"] = std::move(added);
    Json removed = Json::array();
    for (const PositionRef& ref : diff.removed)
        removed.push_back(to_json(ref));
    out["removed"] = std::move(removed);
    Json moved = Json::array();
    for (const PositionMove& move : diff.moved) {
        Json entry = Json::object();
        entry["id"] = move.id;
        entry["title"] = move.title;
        entry["from"] = move.from;
        entry["to"] = move.to;
        moved.push_back(std::move(entry));
    }
    out["moved"] = std::move(moved);
    Json changed = Json::array();
    for (const PositionChange& change : diff.changed) {
        Json entry = Json::object();
        entry["id"] = change.id;
        entry["title"] = change.title;
        Json fields = Json::array();
        for (const FieldChange& field : change.fields)
            fields.push_back(to_json(field));
        entry["fields"] = std::move(fields);
        changed.push_back(std::move(entry));
    }
    out["changed"] = std::move(changed);
    return out;
}

} // namespace ostrel::trust
