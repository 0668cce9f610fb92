/*
 * Loads a document with its front matter taken apart, and writes a changed exception list back
 * into it. Loading keeps the raw text and the modification time beside the parsed record; writing
 * hands both to the atomic replace as the version it expects to find, so one ExceptionsDocument
 * has to carry through from load to write. A file without front matter still loads, with record,
 * body and id left empty, but must not be passed to the write.
 */
#include "trust/exceptions_document.hpp"

#include <sys/stat.h>

#include "documents/document_details.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_parse.hpp"

namespace ostrel::trust {

namespace {

std::shared_ptr<spdlog::logger> logger()
{
    static const auto log = log::get("ostrel_lib::playbook::exceptions");
    return log;
}

// The `id` the front matter holds itself; the record reader makes up a fresh one when it is
// missing, which must not count as the document's.
std::string stored_id(std::string_view text, const DocumentFrontmatter& record)
{
    auto split = split_frontmatter(trim_start_white_space(text));
    if (!split)
        return {};
    // Parsed a second time only to see whether the key is there. The value comes from the record,
    // which by itself cannot tell a stored id from a made-up one.
    auto tree = yaml::parse(trim_white_space(split->yaml));
    if (!tree || !tree->find("id"))
        return {};
    return record.id;
}

} // namespace

bool ExceptionsDocument::has_usable_id() const
{
    return !trim_white_space(document_id).empty();
}

PlaybookExceptionList ExceptionsDocument::exceptions() const
{
    if (!frontmatter || !frontmatter->ostrel)
        return {};
    return frontmatter->ostrel->playbook_exceptions;
}

Result<ExceptionsDocument> load_exceptions_document(std::string_view path_text)
{
    ExceptionsDocument document;
    document.path = std::filesystem::path(std::string(path_text));
    struct stat info {};
    // lstat describes a link itself, where stat would follow it and accept the target.
    if (::lstat(document.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::uint64_t>(info.st_size) > kMaxExceptionsDocumentBytes)
        return fail(kDocumentUnreadable);
    // Taken before the read on purpose: if another program saves in between, the older time no
    // longer matches and the later write fails instead of overwriting that save.
    document.modified = file_modified_time(document.path);
    // The limit is given again because the file can grow after the size was checked.
    auto text = read_regular_file_up_to(document.path, kMaxExceptionsDocumentBytes);
    if (!text || !utf8::is_valid(*text))
        return fail(kDocumentUnreadable);
    document.text = std::move(*text);

    if (!split_frontmatter(trim_start_white_space(document.text)))
        return document;
    auto parsed = parse_frontmatter(document.text);
    if (!parsed)
        return fail("The document's properties could not be read. Fix them in another editor first.");
    // Must come before the next line, which moves the record away.
    document.document_id = stored_id(document.text, parsed->frontmatter);
    document.frontmatter = std::move(parsed->frontmatter);
    document.body = std::move(parsed->body);
    return document;
}

Result<void> write_exceptions_back(const ExceptionsDocument& document, PlaybookExceptionList list,
                                   const ExceptionWriteHook* hook)
{
    constexpr std::string_view kNotSaved = "The decision could not be saved.";
    // Requires front matter to be present. The edit works on a copy, so the loaded document stays
    // as it was read.
    DocumentFrontmatter record = *document.frontmatter;
    DocumentMemoryBlock block = record.ostrel.value_or(DocumentMemoryBlock{});
    block.playbook_exceptions = std::move(list);
    if (documents::is_empty_memory_block(block))
        record.ostrel.reset();
    else
        record.ostrel = std::move(block);
    auto composed = compose_document(record, document.body);
    if (!composed) {
        logger()->debug("exceptions: the document could not be composed: {}", composed.error().message());
        return fail(kNotSaved);
    }
    // Runs after composing and just before the replace, so a change the hook makes to the file
    // falls under the version check below.
    if (hook && hook->before_write)
        hook->before_write(document.path);
    TargetExpectation expected;
    expected.modified = document.modified;
    expected.content = document.text;
    if (auto replaced = replace_file_atomically(document.path, *composed, expected); !replaced) {
        logger()->debug("exceptions: the document was not replaced: {}", replaced.error().message());
        return fail(kNotSaved);
    }
    return ok();
}

} // namespace ostrel::trust
