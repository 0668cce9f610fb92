#pragma once

// A source's literal text written into Markdown so that, rendered, it shows exactly its own
// characters: backslashes go only before what Markdown would otherwise read as markup (a tag or
// an autolink, an entity, a link or picture, emphasis, code, or at a line's start a heading, a
// list, a quote, a table, a thematic break or a calculation line), so plain prose is written as
// it stands. Every converter writes literal text through here; the formatting the source itself
// marks is written by the converter around it.

#include <string>
#include <string_view>

namespace ostrel::convert {

// What stands just outside a piece of text: a line feed at a line's start or end, 0 when it is
// not known (read as punctuation, so that nothing that could become markup is left bare).
inline constexpr char kLineEdge = '\n';
inline constexpr char kUnknownNeighbour = 0;

// Appends `text` to `out`, escaped. Whether the text begins a line, and the character before it,
// are read from the end of `out` (empty, or a line feed and at most three blanks, is a line's
// start); `after` is the character that will follow the text. A line feed inside the text starts
// a new line. With `may_start_line` false the text's start is never a line's start (a heading's
// words after its marks, a table cell's).
void append_markdown_text(std::string& out, std::string_view text, char after = kLineEdge, bool may_start_line = true);

// Escapes in place the text at the end of `out` from `from` on, which was appended as it stands,
// as append_markdown_text would have written it; text that needs no backslash is not copied.
void escape_markdown_tail(std::string& out, std::size_t from, char after = kLineEdge, bool may_start_line = true);

// The same into a new string, for text that begins a line.
std::string markdown_text(std::string_view text, char after = kLineEdge);

// Appends `markdown`, a link's text already written as Markdown, for use between "[" and "]": a
// bracket that is not escaped yet gets its backslash, so the link's text ends where it should.
void append_link_text(std::string& out, std::string_view markdown);

// `code` as an inline code span: fenced by one backtick more than its longest run of them, blanks
// inside the fence where it begins or ends with one, its line breaks as blanks.
std::string inline_code(std::string_view code);

// `code` as a fenced code block with the `language` as its info string, without a line end after
// the closing fence; the fence is longer than any run of backticks in the code, and three at least.
std::string fenced_code_block(std::string_view language, std::string_view code);

// For a piece whose neighbours are not known (a text node of a page): every character that could
// be markup is escaped wherever it stands, and the rules of a line's start apply at the piece's
// first character after its blanks.
std::string markdown_text_every_mark(std::string_view text);

} // namespace ostrel::convert
