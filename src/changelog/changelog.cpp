#include "changelog/changelog.hpp"

#include "util/yaml/yaml_reader.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kChangeTypeNames[] = {"added", "changed", "fixed", "removed"};
constexpr std::string_view kChangelogFields[] = {"versions"};
constexpr std::string_view kEntryFields[] = {"version", "date", "summary", "maintenance", "changes"};
constexpr std::string_view kChangeFields[] = {"type", "text"};

Result<Change> read_change(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Change", kChangeFields));
    Change change;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: change.type = static_cast<ChangeType>(OSTREL_TRY(field->value.read_variant(kChangeTypeNames))); break;
        case 1: change.text = OSTREL_TRY(field->value.read_string()); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    OSTREL_TRY_VOID(map.require(1));
    return change;
}

Result<std::vector<Change>> read_changes(const yaml::Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<Change> changes;
    while (auto item = OSTREL_TRY(list.next()))
        changes.push_back(OSTREL_TRY(read_change(*item)));
    return changes;
}

Result<ChangelogEntry> read_entry(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct ChangelogEntry", kEntryFields));
    ChangelogEntry entry;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: entry.version = OSTREL_TRY(field->value.read_string()); break;
        case 1: entry.date = OSTREL_TRY(field->value.read_string()); break;
        case 2: entry.summary = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)); break;
        case 3: entry.maintenance = OSTREL_TRY(field->value.read_bool()); break;
        case 4: entry.changes = OSTREL_TRY(read_changes(field->value)); break;
        default: OSTREL_TRY_VOID(field->value.skip());
        }
    }
    OSTREL_TRY_VOID(map.require(0));
    OSTREL_TRY_VOID(map.require(1));
    OSTREL_TRY_VOID(map.require(4));
    return entry;
}

Result<Changelog> read_changelog(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct Changelog", kChangelogFields));
    Changelog log;
    while (auto field = OSTREL_TRY(map.next())) {
        if (field->index != 0) {
            OSTREL_TRY_VOID(field->value.skip());
            continue;
        }
        auto list = OSTREL_TRY(field->value.read_sequence());
        while (auto item = OSTREL_TRY(list.next()))
            log.versions.push_back(OSTREL_TRY(read_entry(*item)));
    }
    OSTREL_TRY_VOID(map.require(0));
    return log;
}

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

std::optional<ChangelogEntry> find_changelog_entry(const Changelog& log, std::string_view version)
{
    for (const auto& entry : log.versions)
        if (entry.version == version)
            return entry;
    return std::nullopt;
}

} // namespace ostrel
