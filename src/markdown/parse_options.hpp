#pragma once

// Which syntax beyond CommonMark a parse recognises. Callers name what they switch on:
//
//   markdown::parse(text, markdown::ParseOptions::all_extensions());   // outlines, sections
//   markdown::parse(text);                                            // plain CommonMark
//   markdown::parse(text, {.tables = true, .strikethrough = true});   // a chosen few
//
// Tables, strikethrough ("~x~" and "~~x~~"), task lists and footnotes are cmark-gfm's own, except
// that footnote definitions stay where they stand in the text, referenced or not (cmark-gfm alone
// moves them to the end and drops the unreferenced ones). The rest are passes of this module:
// - smart punctuation: straight quotes become curly ones, "--" and "---" dashes, "..." an
//   ellipsis (in text, never in code);
// - heading attributes: a "{#id .class key=value}" block at the end of a "#" heading line is cut
//   from the heading's text and kept in `Node::attributes`;
// - metadata blocks: a text that opens with exactly "---" (or "+++") on its first line, followed
//   by a line that is neither blank nor a closing fence, and closed by a later line of "---" or
//   "..." (or "+++"), three or more, with only white space after, begins with a FrontMatter node;
//   its lines make no other blocks;
// - math: "$...$" (the opening "$" not followed by white space, the closing one neither preceded
//   by white space nor followed by a digit) and "$$...$$" in "#" headings become Math nodes;
//   backslash-escaped dollars and dollars in code spans are left alone;
// - math in paragraphs (`math_in_paragraphs`, with `math`): the same spans in paragraphs, each
//   within one line. Not part of `all_extensions()`: readers of paragraph text that quote it
//   (rather than index it) keep the dollars.

namespace ostrel::markdown {

struct ParseOptions {
    bool tables = false;
    bool strikethrough = false;
    bool task_lists = false;
    bool footnotes = false;
    bool smart_punctuation = false;
    bool heading_attributes = false;
    bool metadata_blocks = false;
    bool math = false;
    bool math_in_paragraphs = false;

    // Every extension this module has.
    static constexpr ParseOptions all_extensions()
    {
        return {.tables = true,
                .strikethrough = true,
                .task_lists = true,
                .footnotes = true,
                .smart_punctuation = true,
                .heading_attributes = true,
                .metadata_blocks = true,
                .math = true};
    }
};

} // namespace ostrel::markdown
