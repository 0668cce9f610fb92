/*
 * Puts an id into a document's YAML front matter, first as a pure text edit and then as a file
 * replacement. stamp_document_id_text finds the block, parses it, and tries to change the id line
 * alone; if that text does not parse back to the intended mapping, the whole YAML is emitted from
 * its tree and checked the same way. The file functions refuse a wrong extension before they read,
 * require UTF-8, stamp the bytes in memory, and pass the snapshot they started from to
 * replace_file_atomically, which ties the write to that version.
 */
#include "filesystem/document_id_stamping.hpp"

#include "filesystem/atomic_write.hpp"
#include "filesystem/document_id.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/yaml_values.hpp"
#include "util/decode_messages.hpp"
#include "util/text_case.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_emit.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;
using yaml::Entry;
using yaml::Node;

// Expects bare "\n" breaks in `text`: with "\r\n" as the target, an input of "a\r\n" would come
// out as "a\r\r\n".
std::string with_line_break(std::string_view text, std::string_view line_break)
{
    if (line_break == "\n")
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += line_break;
        else
            out += c;
    }
    return out;
}

// "\r\n" when the line that ends at the first "\n" at or after `from` ends with "\r\n".
std::string_view line_break_at(std::string_view text, std::size_t from)
{
    const std::size_t newline = text.find('\n', from);
    // The test for `newline > 0` keeps the index in range when the text begins with "\n". Only
    // this one line decides, so a file with mixed breaks follows it.
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

// The front matter's mapping, as insert_frontmatter_id reads it.
Result<Node> read_frontmatter_mapping(std::string_view trimmed_yaml)
{
    if (trimmed_yaml.empty())
        return Node::mapping({});
    auto root = yaml::parse(trimmed_yaml);
    if (!root)
        return fail("Invalid YAML frontmatter: ", root.error().message());
    // A block holding just a plain `null` counts as an empty mapping, so an id can still be added.
    // A quoted "null" is a text and falls through to the mapping error.
    if (root->is_scalar() && root->tag().empty() && root->style() == yaml::ScalarStyle::Plain
        && yaml::is_null_text(root->text()))
        return Node::mapping({});
    // A tagged mapping is refused because with_id builds its result from the entries alone, which
    // would drop the tag.
    if (!root->is_mapping() || !root->tag().empty())
        return fail("Frontmatter is not a YAML mapping");
    return std::move(*root);
}

bool is_id_key(const Node& key) { return key.is_scalar() && key.text() == "id"; }

// True when the value under `id` is a non-empty text.
bool is_usable_id(const Node& value)
{
    if (!value.is_scalar() || value.text().empty())
        return false;
    // The resolved type decides, not the characters: a plain 42 is a number and so unusable, while
    // '42' in quotes is a text and stays.
    auto meaning = yaml::resolve(value);
    return meaning && meaning->type == yaml::ScalarType::String;
}

// The mapping with `id` set: in place of the first `id` entry, or first.
Node with_id(const Node& mapping, std::string_view id)
{
    std::vector<Entry> entries;
    bool placed = false;
    for (const Entry& entry : mapping.entries()) {
        // The original key node is kept, so its position and form survive. After the first match
        // `placed` is set, and a later `id` entry is copied like any other.
        if (!placed && is_id_key(entry.key)) {
            entries.push_back({entry.key, yaml_text(std::string(id))});
            placed = true;
        } else {
            entries.push_back(entry);
        }
    }
    if (!placed)
        entries.insert(entries.begin(), Entry{yaml::plain("id"), yaml_text(std::string(id))});
    return Node::mapping(std::move(entries));
}

// "id: <id>" as the YAML writer quotes it, without a final line break.
Result<std::string> id_line(std::string_view id)
{
    auto text = yaml::emit(Node::mapping({Entry{yaml::plain("id"), yaml_text(std::string(id))}}));
    if (!text)
        return fail("Failed to serialize YAML: ", text.error().message());
    // The break is dropped because the callers supply their own: a replaced line keeps the break
    // that already follows it, and a new line gets the document's.
    if (text->ends_with('\n'))
        text->pop_back();
    return std::move(*text);
}

// The first line of `yaml` that holds the top-level key `id` ("id:", "'id':", "\"id\":" at the
// start of the line), as the offsets of its start and of its end before the line break.
std::optional<std::pair<std::size_t, std::size_t>> find_id_line(std::string_view yaml)
{
    std::size_t start = 0;
    while (start < yaml.size()) {
        std::size_t end = yaml.find('\n', start);
        if (end == std::string_view::npos)
            end = yaml.size();
        std::string_view line = yaml.substr(start, end - start);
        // This is a plain text scan that knows no YAML structure, so it can also hit a line inside
        // a multi-line value. The caller relies on reads_back to reject such an edit.
        for (std::string_view key : {std::string_view("id"), std::string_view("'id'"), std::string_view("\"id\"")}) {
            if (!line.starts_with(key))
                continue;
            std::string_view after = line.substr(key.size());
            while (!after.empty() && (after.front() == ' ' || after.front() == '\t'))
                after.remove_prefix(1);
            // The colon must be followed by a blank, "\r" or the line's end, since "id:x" is one
            // plain scalar and no key. "identity: 5" fails too, because what follows "id" is not a
            // colon.
            if (after.starts_with(':') && (after.size() == 1 || after[1] == ' ' || after[1] == '\t' || after[1] == '\r')) {
                // The "\r" stays outside the range so that the replaced line keeps its break: "id:
                // 7\r\n" at the start gives (0, 5).
                std::size_t line_end = end;
                if (line_end > start && yaml[line_end - 1] == '\r')
                    --line_end;
                return std::pair(start, line_end);
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// True when `text` reads back with the front matter `expected` and the id `id`.
bool reads_back(std::string_view text, const Node& expected, std::string_view id)
{
    auto split = split_frontmatter(trim_start_white_space(text));
    if (!split)
        return false;
    const std::string_view trimmed = trim_white_space(split->yaml);
    auto root = yaml::parse(trimmed);
    // Comparing the whole mapping catches edits that damage a neighbour. If `id: [1,` continues on
    // the next line as ` 2]`, replacing the first line leaves ` 2]` behind, and the result no
    // longer equals `expected`.
    if (!root || !yaml::equivalent(*root, expected))
        return false;
    auto found = frontmatter_id_of(*root);
    return found && *found == id;
}

// The time is formatted once so that `created` and `modified` are identical. `text` follows whole,
// including any leading white space, after one empty line.
std::string minimal_block(std::string_view text, std::string_view id_text_line)
{
    const std::string_view line_break = line_break_at(text, 0);
    const std::string time = format_rfc3339(now_utc(), UtcSuffix::PlusZero);
    return str_cat("---", line_break, with_line_break(id_text_line, line_break), line_break, "created: ", time,
                   line_break, "modified: ", time, line_break, "---", line_break, line_break, text);
}

} // namespace

Result<void> require_markdown_file(const fs::path& path)
{
    if (is_markdown_path(path))
        return ok();
    std::string extension;
    // The extension is worked out again only for the message; a name that is not valid UTF-8, or
    // whose only dot comes first, leaves it empty.
    if (auto name = path_file_name(path.native()); name && utf8::is_valid(*name)) {
        const std::size_t dot = name->rfind('.');
        if (dot != std::string_view::npos && dot != 0)
            extension = ascii_lowercase(name->substr(dot + 1));
    }
    return fail("Document id helpers refuse non-markdown file: ", path.native(), " (ext=", decode::quote(extension),
                ").");
}

std::optional<std::string> document_id_in_text(std::string_view text)
{
    auto split = split_frontmatter(trim_start_white_space(text));
    if (!split)
        return std::nullopt;
    return frontmatter_id_from_yaml(trim_white_space(split->yaml));
}

// Unlike stamp_document_id_text, this emits the whole tree whenever it changes anything, so
// comments and layout are not kept.
Result<std::string> insert_frontmatter_id(std::string_view yaml_text, std::string_view id)
{
    const std::string_view trimmed = trim_white_space(yaml_text);
    auto mapping = OSTREL_TRY(read_frontmatter_mapping(trimmed));
    if (const Node* existing = mapping.find("id"); existing && is_usable_id(*existing))
        return std::string(yaml_text);
    auto written = yaml::emit(with_id(mapping, id));
    if (!written)
        return fail("Failed to serialize YAML: ", written.error().message());
    return std::move(*written);
}

Result<std::string> stamp_document_id_text(std::string_view text, std::string_view id, IdStamp mode)
{
    const std::string line = OSTREL_TRY(id_line(id));
    // The split works on the text without its leading white space, so its offsets must be shifted
    // by `lead`. For "\n\n---\nid: 7\n---\n", `lead` is 2 and `yaml_offset` is 4, so the YAML
    // starts at byte 6.
    const std::size_t lead = text.size() - trim_start_white_space(text).size();
    auto split = split_frontmatter(text.substr(lead));
    // An opening fence that is never closed also ends up here: the new block goes in front of it
    // and the old text becomes the body.
    if (!split) {
        std::string stamped = minimal_block(text, line);
        if (document_id_in_text(stamped) != std::optional<std::string>(id))
            return fail("Failed to serialize YAML: the id could not be written into the document");
        return stamped;
    }

    const std::size_t yaml_start = lead + split->yaml_offset;
    const std::string_view yaml_region = split->yaml;
    auto mapping = OSTREL_TRY(read_frontmatter_mapping(trim_white_space(yaml_region)));
    const Node* existing = mapping.find("id");
    if (mode == IdStamp::KeepUsable && existing && is_usable_id(*existing))
        return std::string(text);
    // This tree is both the yardstick for checking the line edit and the source for the full
    // rewrite.
    const Node expected = with_id(mapping, id);
    // Searching from `lead` makes the opening fence's line decide, not blank lines before it.
    const std::string_view line_break = line_break_at(text, lead);

    // The edit line by line: the id line replaced, or a new one first.
    std::string edited_region;
    // When the key exists but no line starts with it, as in `{id: 7}`, `edited_region` stays
    // empty, which sends the text straight to the rewrite.
    if (existing) {
        if (auto found = find_id_line(yaml_region))
            edited_region = str_cat(yaml_region.substr(0, found->first), with_line_break(line, line_break),
                                    yaml_region.substr(found->second));
    } else {
        edited_region = str_cat(with_line_break(line, line_break), line_break, yaml_region);
    }
    auto assemble = [&](std::string_view region) {
        return str_cat(text.substr(0, yaml_start), region, text.substr(yaml_start + yaml_region.size()));
    };
    if (!edited_region.empty()) {
        std::string stamped = assemble(edited_region);
        // A failed check is no error here. Putting an id line before `{title: A}`, for instance,
        // gives text that is no single mapping, and the rewrite below takes over.
        if (reads_back(stamped, expected, id))
            return stamped;
    }

    // The whole YAML text written again from its tree.
    auto written = yaml::emit(expected);
    if (!written)
        return fail("Failed to serialize YAML: ", written.error().message());
    // The closing fence follows the region directly, so the region has to end with a line break;
    // the check below refuses a text in which the fence was lost.
    std::string stamped = assemble(with_line_break(*written, line_break));
    if (!reads_back(stamped, expected, id))
        return fail("Failed to serialize YAML: the front matter could not be written back");
    return stamped;
}

namespace {

Result<void> require_document_text(const fs::path& path, const FileSnapshot& snapshot)
{
    if (!utf8::is_valid(snapshot.bytes))
        return fail("Cannot read file ", path.native(), ": stream did not contain valid UTF-8");
    return ok();
}

Result<FileSnapshot> read_document(const fs::path& path)
{
    // Checked first, so that a refused path is never opened.
    OSTREL_TRY_VOID(require_markdown_file(path));
    auto snapshot = read_file_snapshot(path);
    if (!snapshot)
        return fail("Cannot read file ", path.native(), ": ", snapshot.error().message());
    OSTREL_TRY_VOID(require_document_text(path, *snapshot));
    return std::move(*snapshot);
}

Result<EnsuredDocumentId> ensure_id_in(const fs::path& path, const FileSnapshot& document)
{
    if (auto existing = document_id_in_text(document.bytes))
        return EnsuredDocumentId{std::move(*existing), std::nullopt};
    std::string id = generate_document_id();
    auto stamped = OSTREL_TRY(stamp_document_id_text(document.bytes, id, IdStamp::KeepUsable));
    std::optional<FileStamp> written;
    OSTREL_TRY_VOID(replace_file_atomically(path, stamped, TargetExpectation::of(document), &written));
    // The file has been replaced at this point, but without a stamp there is no snapshot to hand
    // on. The id is still returned.
    if (!written)
        return EnsuredDocumentId{std::move(id), std::nullopt};
    return EnsuredDocumentId{std::move(id), FileSnapshot{*written, std::move(stamped)}};
}

} // namespace

Result<std::string> ensure_document_id(const fs::path& path)
{
    const FileSnapshot document = OSTREL_TRY(read_document(path));
    return OSTREL_TRY(ensure_id_in(path, document)).id;
}

Result<EnsuredDocumentId> ensure_document_id(const fs::path& path, const FileSnapshot& read)
{
    OSTREL_TRY_VOID(require_markdown_file(path));
    // The snapshot comes from the caller and has not passed through read_document, so both of its
    // checks are made here.
    OSTREL_TRY_VOID(require_document_text(path, read));
    return ensure_id_in(path, read);
}

Result<StampedDocumentId> write_document_id(const fs::path& path, std::string_view candidate)
{
    auto document = OSTREL_TRY(read_document(path));
    if (auto existing = document_id_in_text(document.bytes)) {
        // Must be computed before `*existing` is moved into the result on the next line.
        const bool differs = *existing != candidate;
        return StampedDocumentId{std::move(*existing), differs};
    }
    auto stamped = OSTREL_TRY(stamp_document_id_text(document.bytes, candidate, IdStamp::KeepUsable));
    OSTREL_TRY_VOID(replace_file_atomically(path, stamped, TargetExpectation::of(document)));
    return StampedDocumentId{std::string(candidate), false};
}

Result<void> overwrite_document_id(const fs::path& path, std::string_view new_id)
{
    auto document = OSTREL_TRY(read_document(path));
    auto stamped = OSTREL_TRY(stamp_document_id_text(document.bytes, new_id, IdStamp::Replace));
    // An identical text is not written, so an id already present in the same form leaves the file
    // untouched.
    if (stamped == document.bytes)
        return ok();
    return replace_file_atomically(path, stamped, TargetExpectation::of(document));
}

} // namespace ostrel
