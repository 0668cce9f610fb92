#include "document_files/core/parsed_document.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "filesystem/file_read.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/time_format.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_files {

namespace {

std::uint64_t count_words(std::string_view text)
{
    std::uint64_t words = 0;
    bool in_word = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (const std::size_t space = white_space_length_at(text, pos); space > 0) {
            in_word = false;
            pos += space;
            continue;
        }
        if (!in_word)
            ++words;
        in_word = true;
        ++pos;
    }
    return words;
}

// The paragraph buffer and the code buffer of the block reader.
class BlockReader {
public:
    void read_line(std::string_view line)
    {
        const std::string_view trimmed = trim_white_space(line);
        if (line.starts_with("```")) {
            if (m_in_code) {
                m_blocks.push_back({"code", std::string(trim_white_space(m_code)), 0});
                m_code.clear();
                m_in_code = false;
            } else {
                flush_if_not_empty();
                m_in_code = true;
            }
            return;
        }
        if (m_in_code) {
            if (!m_code.empty())
                m_code += '\n';
            m_code += line;
            return;
        }
        if (trimmed.empty()) {
            flush_if_not_empty();
            return;
        }
        if (auto level = heading_level(trimmed)) {
            flush_if_not_empty();
            m_blocks.push_back({"heading", std::string(trim_start_white_space(trimmed.substr(*level))),
                                static_cast<std::int32_t>(*level)});
            return;
        }
        if (trimmed.size() >= 2 && (trimmed.starts_with("- ") || trimmed.starts_with("* ") || trimmed.starts_with("+ "))) {
            flush_if_not_empty();
            m_blocks.push_back({"list_item", std::string(trimmed.substr(2)), 0});
            return;
        }
        if (auto item = numbered_item_text(trimmed)) {
            flush_if_not_empty();
            m_blocks.push_back({"list_item", std::string(*item), 0});
            return;
        }
        if (line.starts_with(">")) {
            if (!buffer_is_blank() && m_type != "quote")
                flush();
            std::string_view rest = line;
            while (rest.starts_with("> "))
                rest.remove_prefix(2);
            while (rest.starts_with(">"))
                rest.remove_prefix(1);
            append_to_buffer(rest);
            m_type = "quote";
            return;
        }
        if (m_type != "text") {
            if (!buffer_is_blank())
                flush();
            m_type = "text";
        }
        append_to_buffer(line);
    }

    // The blocks finished so far, taken out.
    std::vector<DocumentBlock> take_blocks() { return std::exchange(m_blocks, {}); }

    std::vector<DocumentBlock> finish()
    {
        flush_if_not_empty();
        if (m_in_code) {
            const std::string_view code = trim_white_space(m_code);
            if (!code.empty())
                m_blocks.push_back({"code", std::string(code), 0});
        }
        return std::move(m_blocks);
    }

private:
    static std::optional<std::size_t> heading_level(std::string_view trimmed)
    {
        std::size_t hashes = 0;
        while (hashes < trimmed.size() && trimmed[hashes] == '#')
            ++hashes;
        if (hashes == 0 || hashes > 6)
            return std::nullopt;
        return hashes;
    }

    static std::optional<std::string_view> numbered_item_text(std::string_view trimmed)
    {
        const std::size_t dot = trimmed.find(". ");
        if (dot == std::string_view::npos)
            return std::nullopt;
        for (std::size_t char_idx = 0; char_idx < dot; ++char_idx)
            if (trimmed[char_idx] < '0' || trimmed[char_idx] > '9')
                return std::nullopt;
        return trimmed.substr(dot + 2);
    }

    bool buffer_is_blank() const { return trim_white_space(m_buffer).empty(); }

    void append_to_buffer(std::string_view text)
    {
        if (!m_buffer.empty())
            m_buffer += '\n';
        m_buffer += text;
    }

    void flush()
    {
        if (const std::string_view content = trim_white_space(m_buffer); !content.empty())
            m_blocks.push_back({m_type, std::string(content), 0});
        m_buffer.clear();
        m_type = "text";
    }

    void flush_if_not_empty()
    {
        if (!buffer_is_blank())
            flush();
    }

    std::vector<DocumentBlock> m_blocks;
    std::string m_buffer;
    std::string m_type = "text";
    std::string m_code;
    bool m_in_code = false;
};

// The lines of a body one after another, "\r\n" and "\n" alike: a line's CR before its LF is not
// part of it.
class BodyLines {
public:
    explicit BodyLines(std::string_view body) : m_body(body) {}

    std::optional<std::string_view> next()
    {
        if (m_start > m_body.size())
            return std::nullopt;
        std::size_t end = m_body.find('\n', m_start);
        const bool last = end == std::string_view::npos;
        if (last)
            end = m_body.size();
        std::string_view line = m_body.substr(m_start, end - m_start);
        if (!last && line.ends_with('\r'))
            line.remove_suffix(1);
        m_start = last ? m_body.size() + 1 : end + 1;
        return line;
    }

private:
    std::string_view m_body;
    std::size_t m_start = 0;
};

nlohmann::ordered_json optional_text(const std::optional<std::string>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json frontmatter_json(const DocumentFrontmatter& record)
{
    nlohmann::ordered_json out;
    out["id"] = record.id;
    out["title"] = optional_text(record.title);
    out["created"] = format_rfc3339(record.created, UtcSuffix::PlusZero);
    out["modified"] = format_rfc3339(record.modified, UtcSuffix::PlusZero);
    out["category"] = optional_text(record.category);
    out["tags"] = record.tags.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(record.tags);
    out["status"] = std::string(document_status_name(record.status));
    out["source"] = optional_text(record.source);
    out["summary"] = optional_text(record.summary);
    out["sourceFile"] = optional_text(record.source_file);
    out["converted"] = record.converted ? nlohmann::ordered_json(format_rfc3339(*record.converted, UtcSuffix::PlusZero))
                                        : nlohmann::ordered_json(nullptr);
    return out;
}

} // namespace

std::vector<DocumentBlock> read_document_blocks(std::string_view body)
{
    BlockReader reader;
    BodyLines lines(body);
    while (auto line = lines.next())
        reader.read_line(*line);
    return reader.finish();
}

namespace {

struct FrontmatterAndBody {
    DocumentFrontmatter frontmatter;
    std::string_view body; // within the content read
};

// The front matter of `content` and its body, by the rules of parse_document.
FrontmatterAndBody split_document(std::string_view content)
{
    const std::string_view trimmed = trim_white_space(content);
    if (auto split = split_frontmatter(trimmed)) {
        auto record = deserialize_document_frontmatter(trim_white_space(split->yaml));
        if (record)
            return {std::move(*record), trim_white_space(split->rest)};
        log::get("ostrel_lib::services::document_parser")->warn("Failed to parse frontmatter: {}", record.error().message());
    }
    return {new_document_frontmatter(), trimmed};
}

// `text` as a JSON string, quotes and all.
std::string json_string(std::string_view text)
{
    return nlohmann::ordered_json(std::string(text)).dump();
}

// `piece` as the one piece of a list, moved in (a braced list would copy it).
std::vector<std::string> only_piece(std::string piece)
{
    std::vector<std::string> pieces;
    pieces.push_back(std::move(piece));
    return pieces;
}

// What a piece of the streamed answer holds at least, but for the last.
constexpr std::size_t kAnswerPieceBytes = 1 << 20;

// The answer of parsed_document_json_text as it is written: the blocks, then the body.
class ParsedDocumentWriter {
public:
    explicit ParsedDocumentWriter(std::string content) : m_content(std::move(content)), m_split(split_document(m_content)), m_lines(m_split.body)
    {
    }

    std::string head() const
    {
        return str_cat("{\"frontmatter\":", frontmatter_json(m_split.frontmatter).dump(), ",\"blocks\":[");
    }

    // The next piece, or none once the text is complete.
    std::vector<std::string> next()
    {
        std::string piece;
        while (piece.size() < kAnswerPieceBytes && !m_blocks_written) {
            auto line = m_lines.next();
            std::vector<DocumentBlock> blocks = line ? (m_reader.read_line(*line), m_reader.take_blocks()) : m_reader.finish();
            for (const DocumentBlock& block : blocks) {
                piece += m_first_block ? "{\"blockType\":" : ",{\"blockType\":";
                piece += json_string(block.block_type);
                piece += ",\"content\":";
                piece += json_string(block.content);
                piece += ",\"depth\":";
                piece += std::to_string(block.depth);
                piece += '}';
                m_first_block = false;
            }
            if (!line) {
                piece += str_cat("],\"wordCount\":", count_words(m_split.body), ",\"rawContent\":\"");
                m_blocks_written = true;
            }
        }
        if (!piece.empty())
            return only_piece(std::move(piece));
        if (m_body_at > m_split.body.size())
            return {};
        // The body in pieces cut between characters, each escaped as the inside of one string.
        std::size_t end = std::min(m_split.body.size(), m_body_at + kAnswerPieceBytes);
        while (end < m_split.body.size() && (static_cast<unsigned char>(m_split.body[end]) & 0xc0) == 0x80)
            --end;
        std::string escaped = json_string(m_split.body.substr(m_body_at, end - m_body_at));
        escaped.pop_back();
        escaped.erase(0, 1);
        if (end == m_split.body.size()) {
            escaped += "\"}";
            end += 1; // past the end: complete
        }
        m_body_at = end;
        return only_piece(std::move(escaped));
    }

private:
    std::string m_content;
    FrontmatterAndBody m_split; // its body within m_content
    BodyLines m_lines;
    BlockReader m_reader;
    bool m_first_block = true;
    bool m_blocks_written = false;
    std::size_t m_body_at = 0;
};

} // namespace

ParsedDocument parse_document(std::string_view content)
{
    FrontmatterAndBody split = split_document(content);
    ParsedDocument parsed;
    parsed.frontmatter = std::move(split.frontmatter);
    parsed.raw_content = std::string(split.body);
    parsed.word_count = count_words(split.body);
    parsed.blocks = read_document_blocks(split.body);
    return parsed;
}

JsonText parsed_document_json_text(std::string content)
{
    // Made in its place: the body is a view of the content it holds.
    auto writer = std::make_shared<ParsedDocumentWriter>(std::move(content));
    std::vector<std::string> beginning{writer->head()};
    return JsonText(std::move(beginning), [writer]() -> Result<std::vector<std::string>> { return writer->next(); });
}

Result<ParsedDocument> parse_document_at_path(const std::filesystem::path& path)
{
    const std::string bytes = OSTREL_TRY(read_file_bytes(path));
    if (!utf8::is_valid(bytes))
        return fail("stream did not contain valid UTF-8");
    return parse_document(bytes);
}

nlohmann::ordered_json to_json(const ParsedDocument& document)
{
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (const DocumentBlock& block : document.blocks) {
        nlohmann::ordered_json item;
        item["blockType"] = block.block_type;
        item["content"] = block.content;
        item["depth"] = block.depth;
        blocks.push_back(std::move(item));
    }
    nlohmann::ordered_json out;
    out["frontmatter"] = frontmatter_json(document.frontmatter);
    out["blocks"] = std::move(blocks);
    out["wordCount"] = document.word_count;
    out["rawContent"] = document.raw_content;
    return out;
}

} // namespace ostrel::document_files
