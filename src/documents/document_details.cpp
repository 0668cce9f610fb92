/*
 * Reads and edits the properties a document keeps in its front matter, and supplies the word, tag
 * and memory helpers this needs. An edit runs from the guard check through one snapshot of the
 * file, changes to the parsed record, and a composed text that replaces the file, to a possible
 * rename. The snapshot links reading and writing: the replacement is checked against the version
 * that was read. A missing front matter block is made up for, while one that exists but cannot be
 * parsed stops an edit, so its contents are not lost.
 */
#include "documents/document_details.hpp"

#include <set>

#include "documents/document_statements.hpp"
#include "documents/file_times.hpp"
#include "documents/log_targets.hpp"
#include "documents/property_values.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/document_files.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/write_guard.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::documents {
namespace {

std::string rfc3339(const std::optional<UtcTime>& time)
{
    // An unknown time becomes an empty string, not an error.
    return time ? format_rfc3339(*time, UtcSuffix::PlusZero) : std::string();
}

DocumentMemoryDetails memory_details(const DocumentMemoryBlock& block)
{
    return {block.document_type, block.language, block.tone, block.constraints, block.focus};
}

// The file's text, or "Failed to read file: <cause>".
Result<FileSnapshot> read_text_snapshot(const std::filesystem::path& path)
{
    auto snapshot = read_file_snapshot(path);
    if (!snapshot)
        return fail("Failed to read file: ", snapshot.error().message());
    if (!utf8::is_valid(snapshot->bytes))
        return fail("Failed to read file: stream did not contain valid UTF-8");
    // The whole snapshot is returned, not just its text, because the later write needs it to check
    // that the file is unchanged.
    return snapshot;
}

// An empty string clears the field, any other replaces it (unchanged).
void set_or_clear(std::optional<std::string>& field, const std::optional<std::string>& given)
{
    // Absent and empty differ: an absent value leaves the field alone.
    if (!given)
        return;
    if (given->empty())
        field.reset();
    else
        field = *given;
}

} // namespace

// Counts the changes from white space to text, so runs of spaces add nothing: " one  two " gives
// 2.
std::uint64_t count_words(std::string_view text)
{
    std::uint64_t words = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t space = white_space_length_at(text, pos); space > 0) {
            in_word = false;
            pos += space;
            continue;
        }
        if (!in_word)
            ++words;
        in_word = true;
        // Advances by at least one byte, so the loop ends even if the decoder reports a length of
        // 0.
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    }
    return words;
}

// Keeps the order of first appearance: "Work", " work " and "" become the single tag "work".
std::vector<std::string> normalize_tags(const std::vector<std::string>& tags)
{
    std::vector<std::string> out;
    std::set<std::string, std::less<>> seen;
    for (const std::string& tag : tags) {
        // The copy is made within this expression because the trimmed view points into the
        // temporary lower-cased string.
        std::string normalized(trim_white_space(unicode_lowercase(tag)));
        if (normalized.empty() || seen.contains(normalized))
            continue;
        seen.insert(normalized);
        out.push_back(std::move(normalized));
    }
    return out;
}

void keep_last_constraints(DocumentMemoryBlock& block, std::size_t limit)
{
    // The oldest entries, at the front, go first: with 12 entries and a limit of 10, the first 2
    // are erased. The test also keeps the subtraction from wrapping around.
    if (block.constraints.size() > limit)
        block.constraints.erase(block.constraints.begin(),
                                block.constraints.begin() + static_cast<std::ptrdiff_t>(block.constraints.size() - limit));
}

// Looks at playbook_exceptions and extra too, which apply_memory_update does not set, so a block
// holding only those survives when the other fields are cleared.
bool is_empty_memory_block(const DocumentMemoryBlock& block)
{
    return !block.document_type && !block.language && !block.tone && !block.focus && block.constraints.empty() &&
           block.playbook_exceptions.empty() && block.extra.empty();
}

void apply_memory_update(DocumentFrontmatter& frontmatter, const DocumentMemoryUpdate& update)
{
    // Starts from the existing block so that fields the update leaves out keep their values.
    DocumentMemoryBlock block = frontmatter.ostrel.value_or(DocumentMemoryBlock{});
    set_or_clear(block.document_type, update.document_type);
    set_or_clear(block.language, update.language);
    set_or_clear(block.tone, update.tone);
    set_or_clear(block.focus, update.focus);
    // A given list replaces the old one whole, and an empty list clears it.
    if (update.constraints)
        block.constraints = *update.constraints;
    keep_last_constraints(block);
    // Dropping an empty block keeps a cleared memory from leaving an empty entry in the front
    // matter.
    if (is_empty_memory_block(block))
        frontmatter.ostrel.reset();
    else
        frontmatter.ostrel = std::move(block);
}

Result<DocumentDetails> get_document_details(std::string_view path)
{
    const std::filesystem::path file{std::string(path)};
    const FileSnapshot snapshot = OSTREL_TRY(read_text_snapshot(file));
    const std::string& text = snapshot.bytes;

    DocumentDetails details;
    if (auto parsed = parse_frontmatter(text)) {
        const DocumentFrontmatter& record = parsed->frontmatter;
        details.id = record.id;
        details.title = record.title;
        details.summary = record.summary;
        details.tags = record.tags;
        details.category = record.category;
        details.source = record.source;
        details.created = format_rfc3339(record.created, UtcSuffix::PlusZero);
        details.modified = format_rfc3339(record.modified, UtcSuffix::PlusZero);
        details.status = std::string(document_status_name(record.status));
        // Counts the body only, so the properties do not add to the number.
        details.word_count = count_words(parsed->body);
        if (record.ostrel)
            details.memory = memory_details(*record.ostrel);
        details.properties = list_properties(record.extra);
        return details;
    }
    // Without parsed front matter the times come from the file system and the words of the entire
    // text are counted; the fields not set here keep their defaults.
    details.created = rfc3339(file_birth_time(file));
    details.modified = rfc3339(file_modified_time(file));
    details.status = "draft";
    details.word_count = count_words(text);
    return details;
}

Result<FrontmatterAndBody> load_or_create_frontmatter(std::string_view text, std::string_view path)
{
    if (auto parsed = parse_frontmatter(text))
        return FrontmatterAndBody{std::move(parsed->frontmatter), std::move(parsed->body)};
    // Reached when parsing failed although a block is there. Treating such a text as plain body
    // would put a new block above the damaged one.
    if (split_frontmatter(text))
        return fail(kUnreadableProperties);
    const std::filesystem::path file{std::string(path)};
    // "notes/plan.md" gives the title "plan". A path ending in a slash has no file name, and a
    // name need not be valid UTF-8; both fall back to "Untitled".
    const std::string stem = file.has_filename() ? file.stem().string() : std::string();
    const bool usable = !stem.empty() && utf8::is_valid(stem);
    return FrontmatterAndBody{new_created_frontmatter(usable ? stem : std::string("Untitled")), std::string(text)};
}

Result<std::string> update_document_details(std::string_view path, const DocumentDetailsUpdate& updates,
                                            WriteGuard& guard, Database* database)
{
    const std::filesystem::path file{std::string(path)};
    // Checked before the file is read, so a refused path fails without its contents being touched.
    OSTREL_TRY_VOID(guard.check_write_allowed(file));
    const FileSnapshot snapshot = OSTREL_TRY(read_text_snapshot(file));
    const std::string& text = snapshot.bytes;

    DocumentFrontmatter record;
    std::string body;
    if (auto parsed = parse_frontmatter(text)) {
        record = std::move(parsed->frontmatter);
        body = std::move(parsed->body);
    } else if (split_frontmatter(text)) {
        return fail(kUnreadableProperties);
    } else {
        record = new_document_frontmatter();
        body = text;
    }

    // Copied before the edits, since the rename further down depends on whether the title really
    // changed.
    const std::optional<std::string> old_title = record.title;
    if (updates.title) {
        // A title of white space alone counts as cleared. The title is stored trimmed, so " Plan "
        // over an existing "Plan" is no change and causes no rename.
        const std::string_view trimmed = trim_white_space(*updates.title);
        if (trimmed.empty())
            record.title.reset();
        else
            record.title = std::string(trimmed);
    }
    set_or_clear(record.summary, updates.summary);
    if (updates.tags)
        record.tags = normalize_tags(*updates.tags);
    set_or_clear(record.category, updates.category);
    if (updates.properties)
        record.extra = merge_custom_properties(record.extra, *updates.properties);
    if (updates.memory)
        apply_memory_update(record, *updates.memory);
    // Set on each call, even when the update names no field.
    record.modified = now_utc();

    const std::string composed = OSTREL_TRY(compose_document(record, body));
    // Replaced whole, and only if the file is still the version read above: a crash cannot leave
    // it half written, and a save made meanwhile by the editor or another program is not lost.
    if (auto written = replace_file_atomically(file, composed, TargetExpectation::of(snapshot)); !written)
        return fail("Failed to write file: ", written.error().message());

    // A cleared title leaves the file name as it is, because there is nothing to derive a new one
    // from.
    if (!updates.title || !record.title || record.title == old_title)
        return std::string(path);
    auto renamed = apply_document_rename(file, *record.title);
    // The new properties are already on disk here, so a failed rename is not reported as an error;
    // the caller gets the path where the file still lies.
    if (!renamed || !*renamed)
        return std::string(path);
    const std::filesystem::path& new_file = **renamed;
    const std::string new_path = display_path(new_file);
    // The renamed file stays as writable as the old one was, and its index row moves with it.
    guard.record_open_gesture(new_file);
    // Without a database only the file moves. A row that could not follow is logged and the new
    // path still returned, because the file is already there.
    if (database) {
        if (auto moved = move_index_row(*database, path, new_path); !moved)
            log::get(std::string(kDocumentDetailsLogTarget))
                ->warn("[update_document_details] index row did not follow {} -> {}: {}", path, new_path,
                       moved.error().message());
    }
    return new_path;
}

} // namespace ostrel::documents
