/*
 * Turns a document's text into chunks and makes the stored rows match them. The body is split into
 * paragraphs that know their section, neighbours within one section are joined up to a byte
 * budget, and add_chunk trims each range and works out its offsets. The sync recomputes all chunks
 * on each call and pairs them with stored rows by the hash of their content, so rows whose text is
 * unchanged survive an edit elsewhere. Ranges are byte offsets into the body until add_chunk
 * converts them to UTF-16 units.
 */
#include "document_files/core/document_chunks.hpp"

#include <map>
#include <optional>
#include <set>

#include "database/database.hpp"
#include "database/vec_tables.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "util/content_hash.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::document_files {

namespace {

constexpr std::uint64_t kChunkTokens = 500;
constexpr std::size_t kBytesPerToken = 4;
constexpr std::size_t kChunkBytes = kChunkTokens * kBytesPerToken;

// A character above U+FFFF counts as two units, since UTF-16 stores it as a surrogate pair: "a"
// and a four-byte emoji are 5 bytes but 3 units. Input that does not decode counts as one unit a
// step, and the step of at least one byte keeps the loop moving.
std::int64_t utf16_length(std::string_view text)
{
    std::int64_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        pos += decoded.length == 0 ? 1 : decoded.length;
        units += decoded.valid && decoded.code_point > 0xFFFF ? 2 : 1;
    }
    return units;
}

// The heading text of an ATX heading line ("## Terms" gives "Terms"), or nothing.
std::optional<std::string_view> heading_text(std::string_view line)
{
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#')
        ++hashes;
    // A space, a tab or the end of the line must follow the hashes: "#tag" and a line with seven
    // hashes are plain text, while a lone "##" is a heading with empty text.
    if (hashes == 0 || hashes > 6 || (hashes < line.size() && line[hashes] != ' ' && line[hashes] != '\t'))
        return std::nullopt;
    return trim_white_space(line.substr(hashes));
}

// A paragraph of the body: its byte range and the section it lies in.
struct Paragraph {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string section;
};

// A heading becomes a paragraph of its own, already in the section it opens, so its line can share
// a chunk with the text below it. A heading without text puts what follows back under the title.
std::vector<Paragraph> split_paragraphs(std::string_view body, std::string_view title)
{
    std::vector<Paragraph> paragraphs;
    std::string section(title);
    std::optional<std::size_t> open;
    std::size_t open_end = 0;
    bool in_fence = false;
    auto close = [&] {
        if (open)
            paragraphs.push_back({*open, open_end, section});
        open.reset();
    };
    for (std::size_t start = 0; start < body.size();) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view line = body.substr(start, end - start);
        const std::string_view trimmed = trim_white_space(line);
        // The flag flips before the line is classified, so the opening fence line already counts
        // as inside. Within a fence, blank lines and lines such as "# comment" neither end the
        // paragraph nor start a section; a fence that is not closed runs to the end of the body.
        if (trimmed.starts_with("```"))
            in_fence = !in_fence;
        if (!in_fence && trimmed.empty()) {
            close();
        } else if (auto heading = in_fence ? std::nullopt : heading_text(line)) {
            close();
            section = heading->empty() ? std::string(title) : std::string(*heading);
            paragraphs.push_back({start, end, section});
        } else {
            if (!open)
                open = start;
            open_end = end;
        }
        start = end + 1;
    }
    close();
    return paragraphs;
}

void add_chunk(std::vector<TextChunk>& chunks, std::string_view body, std::size_t begin, std::size_t end,
               const std::string& section)
{
    const std::string_view content = trim_white_space(body.substr(begin, end - begin));
    if (content.empty())
        return;
    // The subtraction needs `content` to be a view into the body's own bytes; a trimmed copy would
    // make it meaningless.
    const std::size_t content_begin = static_cast<std::size_t>(content.data() - body.data());
    TextChunk chunk;
    chunk.content = std::string(content);
    chunk.section_path = section;
    chunk.start_offset = utf16_length(body.substr(0, content_begin));
    chunk.end_offset = chunk.start_offset + utf16_length(content);
    // Rounds up, so 2001 bytes count as 501 tokens.
    chunk.token_count = static_cast<std::int64_t>((content.size() + kBytesPerToken - 1) / kBytesPerToken);
    chunks.push_back(std::move(chunk));
}

} // namespace

std::vector<TextChunk> chunk_document_text(std::string_view text, std::string_view title)
{
    const std::string_view body = body_with_offset(text).body;
    std::vector<TextChunk> chunks;
    bool open = false;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string section;
    auto emit = [&] {
        if (open)
            add_chunk(chunks, body, begin, end, section);
        open = false;
    };
    for (const Paragraph& paragraph : split_paragraphs(body, title)) {
        // The size runs from the chunk's first byte to the paragraph's end, blank lines between
        // included. In a chunk begun at 0, a paragraph that ends at 2000 still joins; one that
        // ends at 2001 starts a new chunk.
        if (open && (paragraph.section != section || paragraph.end - begin > kChunkBytes))
            emit();
        // No chunk is open here: with one open, the span tested above would be at least as long as
        // this paragraph and so already emitted. The pieces therefore keep the order of the text.
        if (paragraph.end - paragraph.begin > kChunkBytes) {
            // A paragraph longer than a chunk is cut at sentence ends within the budget.
            std::size_t from = paragraph.begin;
            while (from < paragraph.end) {
                const std::string_view rest = body.substr(from, paragraph.end - from);
                std::size_t cut = find_sentence_cut(rest, kChunkTokens);
                // Without a cut the whole rest becomes one chunk; adding 0 to `from` would loop
                // for ever.
                if (cut == 0)
                    cut = rest.size();
                add_chunk(chunks, body, from, from + cut, paragraph.section);
                from += cut;
            }
            continue;
        }
        if (!open) {
            open = true;
            begin = paragraph.begin;
            section = paragraph.section;
        }
        end = paragraph.end;
    }
    emit();
    return chunks;
}

Result<ChunkSyncSummary> sync_document_chunks(Database& database, std::string_view document_id, std::string_view text,
                                              std::string_view title)
{
    return database.transaction([&](Connection& connection) -> Result<ChunkSyncSummary> {
        ChunkSyncSummary summary;
        std::vector<TextChunk> chunks;
        {
            auto path_row = OSTREL_TRY(connection.prepare("SELECT file_path FROM document_index WHERE id = ?1"));
            OSTREL_TRY_VOID(path_row.bind(1, document_id));
            // A document without an index row counts as no playbook, and the && keeps column 0
            // from being read then. For a playbook `chunks` stays empty, so the last loop deletes
            // all its stored rows.
            const bool playbook = OSTREL_TRY(path_row.step()) &&
                                  is_playbook_file_name(display_file_name(OSTREL_TRY(path_row.get<std::string>(0))));
            if (!playbook)
                chunks = chunk_document_text(text, title);
        }

        // The stored rows by content hash, in the order the database gives them.
        std::map<std::string, std::vector<std::int64_t>> stored;
        std::vector<std::int64_t> stored_ids;
        {
            auto rows = OSTREL_TRY(connection.prepare("SELECT id, content_hash FROM chunks WHERE document_id = ?1"));
            OSTREL_TRY_VOID(rows.bind(1, document_id));
            while (OSTREL_TRY(rows.step())) {
                const auto id = OSTREL_TRY(rows.get<std::int64_t>(0));
                stored[OSTREL_TRY(rows.get<std::string>(1))].push_back(id);
                stored_ids.push_back(id);
            }
        }

        // A stored row can serve one chunk only. With rows 7 and 9 holding the same text and three
        // such chunks in the document, two chunks take a row each and the third is inserted.
        std::set<std::int64_t> claimed;
        for (std::size_t chunk_idx = 0; chunk_idx < chunks.size(); ++chunk_idx) {
            const TextChunk& chunk = chunks[chunk_idx];
            const std::string hash = sha256_hex(chunk.content);
            std::optional<std::int64_t> kept;
            for (std::int64_t id : stored[hash])
                if (!claimed.contains(id)) {
                    kept = id;
                    break;
                }
            const auto index = static_cast<std::int64_t>(chunk_idx);
            if (kept) {
                claimed.insert(*kept);
                // Content and hash stay as stored; position, section and offsets are rewritten
                // because an edit above may have moved the chunk.
                auto update = OSTREL_TRY(connection.prepare(
                    "UPDATE chunks SET chunk_index = ?1, section_path = ?2, start_offset = ?3, end_offset = ?4, "
                    "token_count = ?5 WHERE id = ?6"));
                OSTREL_TRY_VOID(update.bind_all(index, chunk.section_path, chunk.start_offset, chunk.end_offset,
                                                chunk.token_count, *kept));
                OSTREL_TRY(update.execute());
                summary.unchanged_ids.push_back(*kept);
                continue;
            }
            auto insert = OSTREL_TRY(connection.prepare(
                "INSERT INTO chunks (document_id, chunk_index, content, content_hash, token_count, start_offset, "
                "end_offset, section_path, chunk_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
            OSTREL_TRY_VOID(insert.bind_all(document_id, index, chunk.content, hash, chunk.token_count,
                                            chunk.start_offset, chunk.end_offset, chunk.section_path,
                                            std::string_view("text")));
            OSTREL_TRY(insert.execute());
            // Must be read before the next insert on this connection, which would replace the
            // value.
            summary.new_ids.push_back(connection.last_insert_rowid());
        }

        // SQL cannot bind a table name as a parameter, so the setting is parsed and quoted before
        // it is joined into the statement. When the setting is absent or cannot be read, only the
        // chunk rows are deleted.
        std::optional<VecTableName> vec_table;
        if (auto name = connection.query_text("SELECT value FROM settings WHERE key = 'active_vec_table'"); name && *name)
            vec_table = VecTableName::parse(**name);
        for (std::int64_t id : stored_ids) {
            if (claimed.contains(id))
                continue;
            if (vec_table) {
                // A vector table that cannot be reached leaves an orphan for the garbage collector.
                if (auto remove = connection.prepare("DELETE FROM " + vec_table->quoted() + " WHERE chunk_id = ?1")) {
                    if (remove->bind(1, id))
                        (void)remove->execute();
                }
            }
            auto remove = OSTREL_TRY(connection.prepare("DELETE FROM chunks WHERE id = ?1"));
            OSTREL_TRY_VOID(remove.bind(1, id));
            OSTREL_TRY(remove.execute());
            summary.deleted_ids.push_back(id);
        }
        summary.total_chunks = static_cast<std::int64_t>(chunks.size());
        return summary;
    });
}

} // namespace ostrel::document_files
