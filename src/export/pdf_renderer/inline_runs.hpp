#pragma once

// The inline content of one block (a paragraph, a heading, a table cell) as the renderer lays it
// out: runs of styled text, and between them the pictures that stand on their own lines.

#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "markdown/markdown_document.hpp"

namespace ostrel::pdf {

enum class SpanKind { Bold, Italic, Strike, Code, Link, Raised };

// A styled range of a run's text, in bytes.
struct Span {
    SpanKind kind = SpanKind::Bold;
    std::size_t start = 0;
    std::size_t end = 0;
    std::string uri; // Link
};

struct TextRun {
    std::string text; // valid UTF-8
    std::vector<Span> spans;
};

struct PictureRun {
    std::string path;    // the destination, one of the export's pictures
    std::string caption; // the description, plain
};

using InlineRun = std::variant<TextRun, PictureRun>;

struct InlineOptions {
    // The Markdown text the document was parsed from: footnote labels are read from it.
    std::string_view source;
    // The picture files of this export; any other image shows its description.
    const std::unordered_set<std::string>* allowed_pictures = nullptr;
    // A table cell has no room for a picture: its description stands there.
    bool pictures_allowed = true;
};

// The runs of the inline children of `block`, in order. A run whose text is only white space is
// left out.
std::vector<InlineRun> inline_runs(const markdown::Document& document, const markdown::Node& block,
                                   const InlineOptions& options);

// The label of the footnote reference or definition that starts at `start` ("[^label]"), read from
// the source; empty when none stands there.
std::string footnote_label(std::string_view source, std::size_t start);

// `text` with every byte that is not part of a valid UTF-8 character replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

} // namespace ostrel::pdf
