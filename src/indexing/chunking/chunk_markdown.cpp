/*
 * Turns Markdown text into chunks by feeding the parser's events, in order, to a ChunkStream,
 * which must be finished before its chunks are taken. Offsets remain byte positions until
 * convert_offsets rewrites them as a last step.
 */
#include "indexing/chunking/chunk_markdown.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "indexing/chunking/chunk_stream.hpp"
#include "markdown/markdown.hpp"
#include "markdown/markdown_events.hpp"

namespace ostrel::indexing {

std::string_view chunk_type_name(ChunkType type)
{
    switch (type) {
    case ChunkType::Text: return "text";
    case ChunkType::Heading: return "heading";
    case ChunkType::Code: return "code";
    case ChunkType::List: return "list";
    }
    return "text";
}

std::uint64_t estimate_tokens(std::size_t bytes)
{
    // Rounds up: 2000 bytes give 500 tokens, 2001 give 500.25 and so 501.
    const float estimate = std::ceil(static_cast<float>(bytes) * 0.25f);
    if (!(estimate >= 0.0f))
        return 0;
    // As a float the 64-bit maximum rounds up to 2^64, so `>=` stops every value the cast below
    // could not represent.
    if (estimate >= static_cast<float>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(estimate);
}

namespace {

// One walk of the text turns every byte offset the chunks carry into a UTF-16 offset.
void convert_offsets(std::vector<Chunk>& chunks, std::string_view text)
{
    // All offsets are added before the single conversion, then looked up by their byte value.
    // After a leading "é", two bytes but one UTF-16 unit, byte offset 2 becomes 1.
    Utf16Offsets offsets;
    for (const Chunk& chunk : chunks) {
        offsets.add(chunk.start_offset);
        offsets.add(chunk.end_offset);
    }
    offsets.convert(text);
    for (Chunk& chunk : chunks) {
        chunk.start_offset = offsets.units_of(chunk.start_offset);
        chunk.end_offset = offsets.units_of(chunk.end_offset);
    }
}

} // namespace

std::vector<Chunk> chunk_markdown(std::string_view text, std::uint64_t max_tokens, std::uint64_t min_tokens,
                                  std::string_view title)
{
    markdown::ParseOptions options = markdown::ParseOptions::all_extensions();
    options.math_in_paragraphs = true;
    const markdown::Document document = markdown::parse(text, options);
    ChunkStream stream(max_tokens, min_tokens, title);
    for (const markdown::Event& event : markdown::document_events(document))
        stream.handle(event);
    stream.finish();
    std::vector<Chunk> chunks = std::move(stream.chunks());
    if (!chunks.empty())
        convert_offsets(chunks, text);
    return chunks;
}

} // namespace ostrel::indexing
