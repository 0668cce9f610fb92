#pragma once

// The PDFs of the PDF benchmark, written with Cairo: pages of text, one dense page, scanned
// pages, and files grown to a size in text or in large pictures.

#include <cstddef>
#include <filesystem>

namespace ostrel::bench {

// `pages` US-letter pages of 10-point text in one column: a heading, paragraphs of wrapped
// lines, a numbered list and a table of contents line.
void write_text_pdf(const std::filesystem::path& path, std::size_t pages);

// One page holding about `chars` characters of 4-point text in table-like rows.
void write_dense_pdf(const std::filesystem::path& path, std::size_t chars);

// `pages` pages that are each one full-page picture with no text (a scanner's output).
void write_scanned_pdf(const std::filesystem::path& path, std::size_t pages);

// Pages of text until the file holds at least `bytes`.
void write_text_pdf_of_size(const std::filesystem::path& path, std::size_t bytes);

// Pages of a line of text and a large, poorly compressible picture until the file holds at least
// `bytes`.
void write_picture_pdf_of_size(const std::filesystem::path& path, std::size_t bytes);

} // namespace ostrel::bench
