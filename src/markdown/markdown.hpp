#pragma once

// The back end's one Markdown parser, in one include.
//
//   auto document = markdown::parse(text, markdown::ParseOptions::all_extensions());
//   for (const markdown::Node& node : document.nodes())
//       if (node.kind == markdown::NodeKind::Heading)
//           use(node.level, markdown::plain_text(document, node), node.start, node.end);

#include <string_view>

#include "markdown/markdown_document.hpp"
#include "markdown/parse_options.hpp"

namespace ostrel::markdown {

// Parses `text` as CommonMark with the extensions `options` switches on. Never fails: any text is
// some Markdown. Any thread may parse at any time; parses share nothing but the parser's
// registered extensions. Bytes that are not UTF-8 are kept as they are in the node texts; offsets
// still fall on the boundaries of the valid characters around them.
Document parse(std::string_view text, const ParseOptions& options = {});

} // namespace ostrel::markdown
