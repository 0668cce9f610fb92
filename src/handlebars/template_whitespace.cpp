// White-space control as handlebars.js applies it after parsing, step for step, because the
// templates' output depends on its exact rules:
// - "~" beside a tag removes all white space on that side up to the next text that is not space;
// - a block tag, {{else}} or a comment alone on its line (only spaces or tabs beside it, a line
//   break or the template's edge around it) is removed with the spaces before it and the line
//   break after it.
// "White space" is JavaScript's \s, Unicode spaces included.

#include "handlebars/template_lexer.hpp"
#include "handlebars/template_syntax.hpp"

namespace ostrel::handlebars {

namespace {

// What a statement asks of the text around it. open and close are the "~" marks on its outer
// sides. The standalone flags are only half the answer: visit_program acts on them after testing
// the neighbouring text too.
struct Strip {
    bool open = false;
    bool close = false;
    bool open_standalone = false;
    bool close_standalone = false;
    bool inline_standalone = false;
};

// Gives null beyond either end of the body and also for a statement that is not text, so callers
// may pass a neighbour's index unchecked.
ContentStatement* content_at(std::vector<Statement>& body, std::ptrdiff_t index)
{
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(body.size()))
        return nullptr;
    return std::get_if<ContentStatement>(&body[static_cast<std::size_t>(index)]);
}

// The end of the leading run of white space.
std::size_t leading_space_end(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto width = js_space_at(text, at);
        if (width == 0)
            break;
        at += width;
    }
    return at;
}

// The start of the trailing run of white space.
std::size_t trailing_space_start(std::string_view text)
{
    std::size_t start = 0;
    std::size_t at = 0;
    // The scan runs forward because js_space_at measures a character from its first byte. start
    // moves past each non-space character with its UTF-8 continuation bytes: "ab \n" gives 2, and
    // text that is all white space gives 0.
    while (at < text.size()) {
        auto width = js_space_at(text, at);
        if (width == 0) {
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                ++at;
            start = at;
        } else {
            at += width;
        }
    }
    return start;
}

// /^\s*?\r?\n/ and, with `or_end`, /^\s*?(\r?\n|$)/.
bool begins_with_line_end(std::string_view text, bool or_end)
{
    auto end = leading_space_end(text);
    if (or_end && end == text.size())
        return true;
    return text.substr(0, end).find('\n') != std::string_view::npos;
}

// /\r?\n\s*?$/ and, with `or_start`, /(^|\r?\n)\s*?$/.
bool ends_with_line_end(std::string_view text, bool or_start)
{
    auto start = trailing_space_start(text);
    if (or_start && start == 0)
        return true;
    return text.substr(start).find('\n') != std::string_view::npos;
}

// Tells whether only white space separates the tag at index from the start of its line. It reads
// original, not value, so cuts already made for other tags cannot change the answer.
bool is_prev_whitespace(std::vector<Statement>& body, std::ptrdiff_t index, bool is_root)
{
    if (index - 1 < 0)
        return is_root;
    auto* prev = content_at(body, index - 1);
    if (!prev)
        return false;
    bool sibling = index - 2 >= 0;
    // The start of the text counts as a line start only if it is the template's own edge: a root
    // body with nothing before that text.
    return ends_with_line_end(prev->original, !(sibling || !is_root));
}

bool is_next_whitespace(std::vector<Statement>& body, std::ptrdiff_t index, bool is_root)
{
    if (index + 1 >= static_cast<std::ptrdiff_t>(body.size()))
        return is_root;
    auto* next = content_at(body, index + 1);
    if (!next)
        return false;
    bool sibling = index + 2 < static_cast<std::ptrdiff_t>(body.size());
    return begins_with_line_end(next->original, !(sibling || !is_root));
}

// The whole body's first or last statement.
bool is_prev_whitespace(std::vector<Statement>& body) { return is_prev_whitespace(body, static_cast<std::ptrdiff_t>(body.size()), false); }
// Index -1 makes the body's first statement the "next" one. As is_root is false, an empty body or
// a text with no line break in its leading space gives false.
bool is_next_whitespace(std::vector<Statement>& body) { return is_next_whitespace(body, -1, false); }

// Cuts the start of the text that follows index. With multiple, the whole run of white space goes;
// otherwise spaces and tabs, then one line break at most, so "  \n\n x" keeps "\n x".
void omit_right(std::vector<Statement>& body, std::ptrdiff_t index, bool multiple)
{
    auto* current = content_at(body, index + 1);
    // The flag is named for the tag's side, so right_stripped marks a cut at the text's start.
    // Without this test a repeated standalone cut would take a second line break.
    if (!current || (!multiple && current->right_stripped))
        return;
    std::string_view value = current->value;
    std::size_t cut = 0;
    if (multiple) {
        cut = leading_space_end(value);
    } else {
        while (cut < value.size() && (value[cut] == ' ' || value[cut] == '\t'))
            ++cut;
        if (cut < value.size() && value[cut] == '\r')
            ++cut;
        if (cut < value.size() && value[cut] == '\n')
            ++cut;
    }
    current->right_stripped = cut > 0;
    current->value.erase(0, cut);
}

bool omit_left(std::vector<Statement>& body, std::ptrdiff_t index, bool multiple)
{
    auto* current = content_at(body, index - 1);
    if (!current || (!multiple && current->left_stripped))
        return false;
    std::string_view value = current->value;
    std::size_t keep = value.size();
    if (multiple) {
        keep = trailing_space_start(value);
    } else {
        // Stops at a line break, which belongs to the line before the tag and has to stay: "a\n  "
        // becomes "a\n".
        while (keep > 0 && (value[keep - 1] == ' ' || value[keep - 1] == '\t'))
            --keep;
    }
    current->left_stripped = keep < value.size();
    current->value.resize(keep);
    return current->left_stripped;
}

// The first (or last) statement of a body, in the calls that name none.
void omit_right_first(std::vector<Statement>& body, bool multiple = false) { omit_right(body, -1, multiple); }
void omit_left_last(std::vector<Statement>& body, bool multiple = false)
{
    omit_left(body, static_cast<std::ptrdiff_t>(body.size()), multiple);
}

// Walks the tree depth first and cuts the text in place. One object serves one tree, because the
// first program it visits is taken for the root and all later ones for nested bodies.
class WhitespaceControl {
public:
    void visit_program(Program& program)
    {
        bool is_root = !m_root_seen;
        m_root_seen = true;
        auto& body = program.body;
        for (std::ptrdiff_t idx = 0; idx < static_cast<std::ptrdiff_t>(body.size()); ++idx) {
            // A block's inner programs are finished here, before the block is weighed against its
            // siblings. Text statements yield nothing and are skipped.
            auto strip = accept(body[static_cast<std::size_t>(idx)]);
            if (!strip)
                continue;
            bool prev_whitespace = is_prev_whitespace(body, idx, is_root);
            bool next_whitespace = is_next_whitespace(body, idx, is_root);
            bool open_standalone = strip->open_standalone && prev_whitespace;
            bool close_standalone = strip->close_standalone && next_whitespace;
            bool inline_standalone = strip->inline_standalone && prev_whitespace && next_whitespace;

            if (strip->close)
                omit_right(body, idx, true);
            if (strip->open)
                omit_left(body, idx, true);
            if (inline_standalone) {
                omit_right(body, idx, false);
                omit_left(body, idx, false);
            }
            // Only visit_block sets this flag, so the statement is a block. The line break after
            // its opening tag lies inside the block, while the indentation before the tag lies in
            // this body.
            if (open_standalone) {
                auto& block = std::get<BlockStatement>(body[static_cast<std::size_t>(idx)]);
                omit_right_first((block.program ? *block.program : *block.inverse).body);
                omit_left(body, idx, false);
            }
            // The closing tag is the mirror case: its line break is in this body, its indentation
            // at the end of the block's else part, or of its main part when there is no else.
            if (close_standalone) {
                omit_right(body, idx, false);
                auto& block = std::get<BlockStatement>(body[static_cast<std::size_t>(idx)]);
                omit_left_last((block.inverse ? *block.inverse : *block.program).body);
            }
        }
    }

private:
    std::optional<Strip> accept(Statement& statement)
    {
        // The standalone flags stay false, so a {{name}} alone on its line keeps its indentation
        // and line break.
        if (auto* mustache = std::get_if<MustacheStatement>(&statement))
            return Strip{mustache->strip.open, mustache->strip.close};
        if (auto* comment = std::get_if<CommentStatement>(&statement))
            return Strip{comment->strip.open, comment->strip.close, false, false, true};
        if (auto* block = std::get_if<BlockStatement>(&statement))
            return visit_block(*block);
        return std::nullopt;
    }

    Strip visit_block(BlockStatement& block)
    {
        if (block.program)
            visit_program(*block.program);
        if (block.inverse)
            visit_program(*block.inverse);

        // A block with only an inverse uses it as the main part and then has no else part. At
        // least one of the two must exist, since the result is dereferenced.
        Program& program = block.program ? *block.program : *block.inverse;
        Program* inverse = block.program ? block.inverse.get() : nullptr;
        Program* first_inverse = inverse;
        Program* last_inverse = inverse;
        if (inverse && inverse->chained) {
            // For {{else if b}}B the inverse merely wraps a nested block, and the text touching
            // the tag is in that block's program, B. A chained program must therefore begin with a
            // block that has a program.
            first_inverse = std::get<BlockStatement>(inverse->body.front()).program.get();
            while (last_inverse->chained)
                last_inverse = std::get<BlockStatement>(last_inverse->body.back()).program.get();
        }

        Strip strip;
        // To its siblings the block acts as one tag: only the left side of its opening tag and the
        // right side of its closing tag count here.
        strip.open = block.open_strip.open;
        strip.close = block.close_strip.close;
        strip.open_standalone = is_next_whitespace(program.body);
        strip.close_standalone = is_prev_whitespace((first_inverse ? *first_inverse : program).body);

        if (block.open_strip.close)
            omit_right_first(program.body, true);
        if (inverse) {
            if (block.inverse_strip.open)
                omit_left_last(program.body, true);
            if (block.inverse_strip.close)
                omit_right_first(first_inverse->body, true);
            if (block.close_strip.open)
                omit_left_last(last_inverse->body, true);
            // An {{else}} alone on its line: "A\n  {{else}}\nB" leaves "A\n" in the main part and
            // "B" in the else part.
            if (is_prev_whitespace(program.body) && is_next_whitespace(first_inverse->body)) {
                omit_left_last(program.body);
                omit_right_first(first_inverse->body);
            }
        } else if (block.close_strip.open) {
            omit_left_last(program.body, true);
        }
        return strip;
    }

    bool m_root_seen = false;
};

} // namespace

void apply_whitespace_control(Program& root)
{
    WhitespaceControl().visit_program(root);
}

} // namespace ostrel::handlebars
