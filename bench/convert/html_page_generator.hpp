#pragma once

// Generated HTML pages of a given size, shaped like saved web pages and exported documents:
// headings, paragraphs with emphasis, links and entities, lists (some nested), tables, code
// blocks, quotes, pictures, and a script and a style in the head.

#include <cstddef>
#include <string>

namespace ostrel::bench {

// About `bytes` of HTML (a little more: the last section is completed), the same for a seed.
std::string generate_html_page(std::size_t bytes, unsigned seed = 7);

} // namespace ostrel::bench
