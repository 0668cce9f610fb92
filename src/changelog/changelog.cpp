/*
 * Reads the change log from YAML into records, looks up entries by version and writes records out
 * as JSON. Reading is driven by tables of fields, one per record type, which nest: the log's table
 * refers to the reader of entries, and that one to the reader of changes. An error at any depth
 * travels up through the results, so a caller gets either the whole log or an error.
 */
#include "changelog/changelog.hpp"

#include "util/yaml/yaml_fields.hpp"

namespace ostrel {

namespace {

// The order must match the enumerators of ChangeType, because reading casts a position in this
// array to the type and change_type_name indexes it with the type. With "fixed" at position 2, the
// enumerator of value 2 must mean the same.
constexpr std::string_view kChangeTypeNames[] = {"added", "changed", "fixed", "removed"};

using yaml::Cursor;

Result<ChangeType> read_change_type(const Cursor& at) { return static_cast<ChangeType>(OSTREL_TRY(at.read_variant(kChangeTypeNames))); }

constexpr Field<Change, Cursor> kChangeFields[] = {
    read_by<Cursor, &Change::type, read_change_type>("type", Presence::Required),
    read_only_member<Cursor, &Change::text>("text", Presence::Required),
};

Result<Change> read_change(const Cursor& at) { return yaml::read_record(at, "struct Change", kChangeFields); }

// Two results are unwrapped per round: an error from next or from Read leaves the function at
// once, while an empty value from next ends the loop. One bad item therefore fails the whole list,
// and an empty sequence gives an empty vector.
template <class Item, auto Read>
Result<std::vector<Item>> read_list(const Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Item> items;
    while (auto item = OSTREL_TRY(list.next()))
        items.push_back(OSTREL_TRY(Read(*item)));
    return items;
}

// Fields without Presence::Required may be missing from the text; a new field should be added to
// to_json as well if it is to appear in the output.
constexpr Field<ChangelogEntry, Cursor> kEntryFields[] = {
    read_only_member<Cursor, &ChangelogEntry::version>("version", Presence::Required),
    read_only_member<Cursor, &ChangelogEntry::date>("date", Presence::Required),
    read_only_member<Cursor, &ChangelogEntry::summary>("summary"),
    read_only_member<Cursor, &ChangelogEntry::maintenance>("maintenance"),
    read_by<Cursor, &ChangelogEntry::changes, read_list<Change, read_change>>("changes", Presence::Required),
};

Result<ChangelogEntry> read_entry(const Cursor& at) { return yaml::read_record(at, "struct ChangelogEntry", kEntryFields); }

constexpr Field<Changelog, Cursor> kChangelogFields[] = {
    read_by<Cursor, &Changelog::versions, read_list<ChangelogEntry, read_entry>>("versions", Presence::Required),
};

Result<Changelog> read_changelog(const Cursor& at) { return yaml::read_record(at, "struct Changelog", kChangelogFields); }

} // namespace

std::string_view change_type_name(ChangeType type) { return kChangeTypeNames[static_cast<std::size_t>(type)]; }

Result<Changelog> parse_changelog(std::string_view text)
{
    return OSTREL_TRY_CTX(yaml::decode(text, read_changelog), "parsing changelog.yaml");
}

nlohmann::ordered_json to_json(const Change& change)
{
    nlohmann::ordered_json out;
    out["type"] = change_type_name(change.type);
    out["text"] = change.text;
    return out;
}

nlohmann::ordered_json to_json(const ChangelogEntry& entry)
{
    nlohmann::ordered_json out;
    out["version"] = entry.version;
    out["date"] = entry.date;
    // An absent summary leaves its key out, unlike the entry of CurrentChangelog below, which is
    // written as null.
    if (entry.summary)
        out["summary"] = *entry.summary;
    out["maintenance"] = entry.maintenance;
    auto changes = nlohmann::ordered_json::array();
    for (const auto& change : entry.changes)
        changes.push_back(to_json(change));
    out["changes"] = std::move(changes);
    return out;
}

nlohmann::ordered_json to_json(const CurrentChangelog& current)
{
    nlohmann::ordered_json out;
    out["version"] = current.version;
    out["entry"] = current.entry ? to_json(*current.entry) : nlohmann::ordered_json(nullptr);
    return out;
}

// The version must match exactly, so "1.6" does not find "1.6.1", and the first of several equal
// versions wins. The result is a copy, independent of the log.
std::optional<ChangelogEntry> find_changelog_entry(const Changelog& log, std::string_view version)
{
    for (const auto& entry : log.versions)
        if (entry.version == version)
            return entry;
    return std::nullopt;
}

} // namespace ostrel
