#pragma once

// DOCX packages for the DOCX benchmark, written with libzip: numbered lists, a document part just
// under 64 MiB, and a package of 500 pictures.

#include <cstddef>
#include <filesystem>

namespace ostrel::bench {

// 20,000 paragraphs of three levels of numbering with formatted runs, and the numbering and styles.
void write_numbered_docx(const std::filesystem::path& path, std::size_t paragraphs);

// Headings, paragraphs of formatted runs, links and tables up to `document_bytes` of document part.
void write_large_docx(const std::filesystem::path& path, std::size_t document_bytes);

// `pictures` distinct PNG pictures of `picture_bytes` each (stored, since they do not compress),
// each placed in a paragraph of text.
void write_pictures_docx(const std::filesystem::path& path, std::size_t pictures, std::size_t picture_bytes);

} // namespace ostrel::bench
