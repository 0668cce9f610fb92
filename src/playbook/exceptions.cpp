/*
 * Decodes, checks and compares the exceptions a document holds against playbooks, and turns them
 * into a JSON answer and a hash. Decoding fills a record from JSON by a field table; the limits
 * are applied in a separate step that returns a trimmed copy and leaves its input alone. No state
 * is kept between calls.
 */
#include "playbook/exceptions.hpp"

#include <algorithm>

#include "playbook/playbook_json.hpp"
#include "playbook/text_check.hpp"
#include "util/content_hash.hpp"
#include "util/json/json_fields.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::playbook {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kPlaybookSuffix = ".playbook.md";

constexpr std::string_view kCannotSave = "This decision cannot be saved.";

// The text trimmed; none when that leaves nothing.
std::optional<std::string> trimmed_or_absent(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const std::string_view trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

// The first `limit` characters of `text`.
std::string first_chars(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    // Each step covers a whole character, so the cut does not split a multi-byte one: the first
    // three characters of "żabka" take four bytes. A reported length of 0 still moves one byte on,
    // which keeps the loop going forward.
    for (std::size_t char_idx = 0; char_idx < limit && pos < text.size(); ++char_idx)
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    return std::string(text.substr(0, pos));
}

bool valid_playbook_name(std::string_view name)
{
    if (name.empty() || character_count(name) > kMaxExceptionPlaybookChars)
        return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    // Lower-casing is for the test alone: "NDA.Playbook.MD" passes and is stored with its letters
    // as given.
    return unicode_lowercase(name).ends_with(kPlaybookSuffix);
}

constexpr Field<NewException, Json> kNewFields[] = {
    read_only_member<Json, &NewException::playbook>("playbook", Presence::Required),
    read_only_member<Json, &NewException::position>("position", Presence::Required),
    read_only_member<Json, &NewException::accepted_text>("accepted_text"),
    read_only_member<Json, &NewException::note>("note"),
};

constexpr Field<ExceptionKey, Json> kKeyFields[] = {
    read_only_member<Json, &ExceptionKey::document>("document", Presence::Required),
    read_only_member<Json, &ExceptionKey::playbook>("playbook", Presence::Required),
    read_only_member<Json, &ExceptionKey::position>("position", Presence::Required),
    read_only_member<Json, &ExceptionKey::accepted_text>("accepted_text"),
};

} // namespace

Result<NewException> decode_new_exception(const Json& value)
{
    return json::read_record(value, "struct NewException", kNewFields);
}

Result<ExceptionKey> decode_exception_key(const Json& value)
{
    return json::read_record(value, "struct ExceptionKey", kKeyFields);
}

Result<NewException> checked_new_exception(const NewException& input)
{
    NewException checked;
    checked.playbook = std::string(trim_white_space(input.playbook));
    checked.position = std::string(trim_white_space(input.position));
    // The limits count trimmed characters, so padding around a name or position cannot cause a
    // refusal.
    if (!valid_playbook_name(checked.playbook) || checked.position.empty()
        || character_count(checked.position) > kMaxExceptionPositionChars)
        return fail(kCannotSave);
    checked.accepted_text = trimmed_or_absent(input.accepted_text);
    if (checked.accepted_text && character_count(*checked.accepted_text) > kMaxAcceptedTextChars)
        return fail("This clause is too long to accept for this contract.");
    checked.note = trimmed_or_absent(input.note);
    // A long note is cut where a long accepted text is refused: same_exception compares the
    // accepted text, so a shortened one would stand for a different clause, while the note plays
    // no part there.
    if (checked.note)
        checked.note = first_chars(*checked.note, kMaxExceptionNoteChars);
    return checked;
}

bool same_exception(const PlaybookException& entry, const ExceptionKey& key)
{
    // Two absent accepted texts are equal, but an absent one differs from an empty one. The key is
    // taken as given, without trimming.
    return entry.document == key.document && entry.playbook == key.playbook && entry.position == key.position
        && entry.accepted_text == key.accepted_text;
}

ExceptionKey exception_key(const PlaybookException& entry)
{
    return ExceptionKey{entry.document, entry.playbook, entry.position, entry.accepted_text};
}

std::vector<PlaybookException> own_entries(const std::vector<PlaybookException>& entries, std::string_view document_id)
{
    std::vector<PlaybookException> own;
    for (const PlaybookException& entry : entries)
        if (entry.document == document_id)
            own.push_back(entry);
    return own;
}

std::string playbook_exceptions_hash(const std::vector<PlaybookException>& entries)
{
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const PlaybookException& entry : entries) {
        // The reader keeps an entry without a JSON form aside as unreadable, so none reaches
        // here; should one all the same, it counts as an empty line.
        auto json = playbook_exception_json(entry);
        lines.push_back(json ? compact_json_text(*json) : std::string());
    }
    // Sorting the finished lines makes the hash independent of the order of entries; repeated
    // entries stay and count each time.
    std::sort(lines.begin(), lines.end());
    Sha256 digest;
    for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
        // The line feed goes between lines, not after the last: lines A and B are hashed as
        // "A\nB", a lone A as "A".
        if (line_idx > 0)
            digest.update("\n");
        digest.update(lines[line_idx]);
    }
    return std::string(kContentHashPrefix) + digest.finish_hex();
}

nlohmann::ordered_json to_json(const DocumentExceptions& view)
{
    Json exceptions = Json::array();
    // An entry without a JSON form is left out of the answer and does not make it fail.
    for (const PlaybookException& entry : view.exceptions)
        if (auto json = playbook_exception_json(entry))
            exceptions.push_back(std::move(*json));
    Json out = Json::object();
    // A missing id is written as an explicit null, so the key is present either way.
    out["document_id"] = view.document_id ? Json(*view.document_id) : Json(nullptr);
    out["exceptions"] = std::move(exceptions);
    out["trusted"] = view.trusted;
    out["hash"] = view.hash;
    return out;
}

} // namespace ostrel::playbook
