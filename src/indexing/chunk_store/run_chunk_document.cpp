/*
 * Rebuilds a document's chunks from its file on disk: looks up title and path, reads and checks
 * the text, then hands it to rechunk_document. A read failure is logged and carried on as empty
 * text, which ends the run before any row is deleted.
 */
#include "indexing/chunk_store/run_chunk_document.hpp"

#include "filesystem/file_read.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::indexing {

namespace {

constexpr const char* kLogTarget = "ostrel_lib::commands::indexing";

Result<std::string> read_document_text(const std::string& path)
{
    std::string text = OSTREL_TRY(read_regular_file_up_to(path, kMaxChunkedFileBytes));
    if (!utf8::is_valid(text))
        return fail("stream did not contain valid UTF-8");
    return text;
}

std::size_t count_characters(std::string_view text)
{
    std::size_t characters = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). "né" is 6E C3 A9: A9
    // masks to 80 and is skipped, giving 2. This relies on the validity check in
    // read_document_text.
    for (unsigned char byte : text)
        characters += (byte & 0xC0) != 0x80 ? 1 : 0;
    return characters;
}

} // namespace

Result<std::vector<DocumentChunk>> run_chunk_document(Database& database, std::string_view document_id)
{
    auto logger = log::get(kLogTarget);
    auto found = load_document_title_and_path(database, document_id);
    if (!found)
        return fail("Document not found in index: ", found.error().message());
    std::string text;
    if (auto read = read_document_text(found->file_path))
        text = std::move(*read);
    else
        logger->warn("Failed to read file {} for document {}: {}", found->file_path, document_id,
                     read.error().message());
    if (trim_white_space(text).empty()) {
        logger->warn("Document {} has no content to chunk", document_id);
        return std::vector<DocumentChunk>{};
    }
    logger->info("Chunking document {} with {} chars", document_id, count_characters(text));
    return rechunk_document(database, document_id, text, found->title);
}

} // namespace ostrel::indexing
