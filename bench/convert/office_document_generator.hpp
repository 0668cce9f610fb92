#pragma once

// Generated ODT packages and RTF documents for the ODT and RTF benchmarks, shaped like ordinary
// office documents: headings, paragraphs with bold and italic, lists, tables, footnotes and
// accented text, and pictures where asked for. The same for a seed.

#include <cstddef>
#include <filesystem>
#include <string>

namespace ostrel::bench {

// content.xml with `paragraphs` paragraphs (a heading every 40, a list and a table every 100), or,
// when `content_bytes` is not 0, with as many as fit below that size.
std::string generate_odt_content(std::size_t paragraphs, std::size_t content_bytes = 0, unsigned seed = 7);

// Writes an ODT package with `content` as content.xml, a meta.xml and `pictures` pictures of
// `picture_bytes` bytes each (stored, not compressed: picture data does not compress), which
// `content` refers to as Pictures/pic-<n>.png.
void write_odt_package(const std::filesystem::path& path, const std::string& content, std::size_t pictures = 0,
                       std::size_t picture_bytes = 0, unsigned seed = 7);

// The body for a package of pictures: a few paragraphs before each of `pictures` pictures.
std::string generate_odt_picture_content(std::size_t pictures);

// About `bytes` of RTF text (a little more: the last paragraph is completed) with a font table,
// colour table, style sheet and document information; `picture_share` of it (0 to 1) is picture
// data in hexadecimal, each picture given twice, as word processors write it.
std::string generate_rtf_document(std::size_t bytes, double picture_share = 0, unsigned seed = 7);

} // namespace ostrel::bench
