#include "filesystem/playbook_exception.hpp"

#include <set>
#include <vector>

#include "util/decode_messages.hpp"
#include "filesystem/yaml_values.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kFields[] = {"document", "playbook", "position", "date", "accepted_text", "note"};

} // namespace

bool PlaybookException::operator==(const PlaybookException& other_entry) const
{
    if (document != other_entry.document || playbook != other_entry.playbook || position != other_entry.position
        || date != other_entry.date || accepted_text != other_entry.accepted_text || note != other_entry.note
        || other.size() != other_entry.other.size())
        return false;
    for (auto mine = other.begin(), theirs = other_entry.other.begin(); mine != other.end(); ++mine, ++theirs)
        if (mine->first != theirs->first || !yaml::equivalent(mine->second, theirs->second))
            return false;
    return true;
}

Result<PlaybookException> visit_playbook_exceptions(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct PlaybookException", kFields));
    PlaybookException entry;
    std::set<std::string> other_keys;
    while (auto field = OSTREL_TRY(map.next())) {
        switch (field->index) {
        case 0: entry.document = OSTREL_TRY(field->value.read_string()); break;
        case 1: entry.playbook = OSTREL_TRY(field->value.read_string()); break;
        case 2: entry.position = OSTREL_TRY(field->value.read_string()); break;
        case 3: entry.date = OSTREL_TRY(field->value.read_string()); break;
        case 4: entry.accepted_text = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)); break;
        case 5: entry.note = OSTREL_TRY(field->value.read_optional(&yaml::Cursor::read_string)); break;
        default:
            if (!other_keys.insert(field->key).second)
                return fail(map.cursor().error_at(field->key_mark, decode::duplicate_field(field->key)));
            entry.other[field->key] = OSTREL_TRY(field->value.read_value());
        }
    }
    return entry;
}

yaml::Node serialize_playbook_exception(const PlaybookException& entry)
{
    std::vector<yaml::Entry> entries;
    entries.push_back({yaml_key("document"), yaml_text(entry.document)});
    entries.push_back({yaml_key("playbook"), yaml_text(entry.playbook)});
    entries.push_back({yaml_key("position"), yaml_text(entry.position)});
    if (entry.accepted_text)
        entries.push_back({yaml_key("accepted_text"), yaml_text(*entry.accepted_text)});
    if (entry.note)
        entries.push_back({yaml_key("note"), yaml_text(*entry.note)});
    entries.push_back({yaml_key("date"), yaml_text(entry.date)});
    for (const auto& [key, value] : entry.other)
        entries.push_back({yaml_key(key), value});
    return yaml::Node::mapping(std::move(entries));
}

} // namespace ostrel
