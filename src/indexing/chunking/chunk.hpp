#pragma once

// One piece of a document's body as the chunker cuts it: the unit that is embedded once and that
// a search hit points back to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::indexing {

// `Heading` is the running kind only while a heading's title is read; no chunk carries it.
enum class ChunkType : std::uint8_t { Text, Heading, Code, List };

// "text", "heading", "code", "list": the stored form.
std::string_view chunk_type_name(ChunkType type);

struct Chunk {
    std::string content;      // trimmed of white space at both ends
    std::string section_path; // heading titles, outermost first, joined by " > "; else the title
    ChunkType chunk_type = ChunkType::Text;
    std::uint64_t start_offset = 0; // UTF-16 code units from the start of the body
    std::uint64_t end_offset = 0;
    std::uint64_t token_count = 0;
};

} // namespace ostrel::indexing
