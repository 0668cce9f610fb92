#pragma once

#include <cstddef>
#include <string>

namespace ostrel::bench {

// A Markdown document of about `bytes` bytes, the same on every run: sections under headings with
// attribute blocks, paragraphs with emphasis, links and code spans, bullet, numbered and task
// lists, tables, fenced code, block quotes and inline HTML, as a long exported report has them.
std::string generate_markdown_document(std::size_t bytes);

} // namespace ostrel::bench
