#pragma once

// The steps of a parse that work on cmark-gfm's own tree, shared by the parse into a `Document`
// (parse_markdown.cpp) and the HTML writer (render_html.cpp): running cmark-gfm with the
// extensions a `ParseOptions` switches on, and the passes that read "#" heading lines (attribute
// blocks, math) and mask what they found before cmark-gfm parses the text again.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cmark-gfm.h>

#include "markdown/atx_heading_line.hpp"
#include "markdown/cmark_arena.hpp"
#include "markdown/line_map.hpp"
#include "markdown/math_spans.hpp"
#include "markdown/parse_options.hpp"

namespace ostrel::markdown::detail {

// Stands in cmark-gfm's text for a masked math span: it passes through as plain text.
constexpr char kMathMask = '\x1F';

struct CmarkNodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct CmarkIterFree {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};
using CmarkTree = std::unique_ptr<cmark_node, CmarkNodeFree>;

// cmark-gfm's tree of `source`, parsed with `flags` (CMARK_OPT_...) beside the options' own.
// Blocks always carry their lines and columns; CMARK_OPT_SOURCEPOS adds those of inline nodes,
// which the HTML writer has no use for.
CmarkTree run_cmark(std::string_view source, const ParseOptions& options, int flags);

// The same tree made in `arena` (the calling thread's): it lives as long as the arena and is never
// freed on its own.
cmark_node* run_cmark(std::string_view source, const ParseOptions& options, int flags, CmarkArena& arena);

struct RawPosition {
    int start_line = 0;
    int start_column = 0;
    int end_line = 0;
    int end_column = 0;
};

RawPosition raw_position(cmark_node* node);

// What the passes found on one "#" heading line, or the math of one paragraph.
struct HeadingPass {
    std::optional<ByteRange> attribute_block;
    std::vector<MathSpan> math;
};

// Passes by the offset of the heading's first "#" or the paragraph's first byte.
using HeadingPasses = std::map<std::size_t, HeadingPass>;

HeadingPasses find_heading_passes(cmark_node* root, std::string_view source, const LineMap& lines,
                                  const ParseOptions& options);

// Every byte of `range` but line ends becomes `with`.
void mask(std::string& source, ByteRange range, char with);

} // namespace ostrel::markdown::detail
