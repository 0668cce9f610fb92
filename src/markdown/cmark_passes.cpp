#include "markdown/cmark_passes.hpp"

#include <algorithm>
#include <mutex>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>

namespace ostrel::markdown::detail {
namespace {

struct CmarkParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};

cmark_node* parse_with(cmark_mem* mem, std::string_view source, const ParseOptions& options, int flags)
{
    // Registration fills cmark-gfm's global list of extensions; it must happen once, before any
    // parser looks an extension up.
    static std::once_flag registered;
    std::call_once(registered, cmark_gfm_core_extensions_ensure_registered);

    if (options.smart_punctuation)
        flags |= CMARK_OPT_SMART;
    if (options.footnotes)
        flags |= CMARK_OPT_FOOTNOTES;
    std::unique_ptr<cmark_parser, CmarkParserFree> parser(cmark_parser_new_with_mem(flags, mem));
    const auto attach = [&](bool wanted, const char* name) {
        if (!wanted)
            return;
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    };
    attach(options.tables, "table");
    attach(options.strikethrough, "strikethrough");
    attach(options.task_lists, "tasklist");
    cmark_parser_feed(parser.get(), source.data(), source.size());
    // cmark-gfm 0.29 keeps the characters that open an extension's inlines ("~" of strikethrough)
    // in one table for the whole process, which each parser fills when its inline pass begins and
    // empties when it ends: a parse ending on another thread meanwhile empties it under this one,
    // whose struck text then stays "~~text~~". So the inline passes, which cmark_parser_finish
    // runs, run one at a time.
    static std::mutex inline_pass;
    const std::lock_guard lock(inline_pass);
    return cmark_parser_finish(parser.get());
}

} // namespace

CmarkTree run_cmark(std::string_view source, const ParseOptions& options, int flags)
{
    return CmarkTree(parse_with(cmark_get_default_mem_allocator(), source, options, flags));
}

cmark_node* run_cmark(std::string_view source, const ParseOptions& options, int flags, CmarkArena& /*arena*/)
{
    return parse_with(CmarkArena::mem(), source, options, flags);
}

RawPosition raw_position(cmark_node* node)
{
    return {cmark_node_get_start_line(node), cmark_node_get_start_column(node), cmark_node_get_end_line(node),
            cmark_node_get_end_column(node)};
}

HeadingPasses find_heading_passes(cmark_node* root, std::string_view source, const LineMap& lines,
                                  const ParseOptions& options)
{
    HeadingPasses passes;
    std::unique_ptr<cmark_iter, CmarkIterFree> iter(cmark_iter_new(root));
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter.get());
        if (event != CMARK_EVENT_ENTER)
            continue;
        if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH && options.math && options.math_in_paragraphs) {
            // Math of one line only: a span across lines would mask the next line's container
            // markers, and its text would arrive split by the line break.
            const RawPosition raw = raw_position(node);
            const std::size_t start = lines.offset(raw.start_line, raw.start_column);
            const std::size_t end = raw.end_column == 0
                                        ? lines.content_end(static_cast<std::size_t>(std::max(1, raw.end_line - 1)))
                                        : lines.content_end(static_cast<std::size_t>(std::max(1, raw.end_line)));
            if (end <= start || source.substr(start, end - start).find('$') == std::string_view::npos)
                continue;
            HeadingPass pass;
            for (MathSpan& span : detail::find_math_spans(source, start, end))
                if (source.substr(span.source.start, span.source.end - span.source.start).find('\n') ==
                    std::string_view::npos)
                    pass.math.push_back(span);
            if (!pass.math.empty())
                passes.emplace(start, std::move(pass));
            continue;
        }
        if (cmark_node_get_type(node) != CMARK_NODE_HEADING)
            continue;
        const RawPosition raw = raw_position(node);
        const std::size_t start = lines.offset(raw.start_line, raw.start_column);
        const auto heading = detail::read_atx_heading_line(source, start, lines.content_end(lines.line_of(start)),
                                                           options.heading_attributes);
        if (!heading)
            continue;
        HeadingPass pass;
        pass.attribute_block = heading->attribute_block;
        if (options.math)
            pass.math = detail::find_math_spans(source, heading->content.start, heading->content.end);
        if (pass.attribute_block || !pass.math.empty())
            passes.emplace(start, std::move(pass));
    }
    return passes;
}

void mask(std::string& source, ByteRange range, char with)
{
    for (std::size_t pos = range.start; pos < range.end; ++pos)
        if (source[pos] != '\n' && source[pos] != '\r')
            source[pos] = with;
}

} // namespace ostrel::markdown::detail
