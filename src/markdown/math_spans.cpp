#include "markdown/math_spans.hpp"

#include "util/white_space.hpp"

namespace ostrel::markdown::detail {
namespace {

bool is_ascii_punctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t count_run(std::string_view text, std::size_t pos, std::size_t to, char c)
{
    std::size_t end = pos;
    while (end < to && text[end] == c)
        ++end;
    return end - pos;
}

// The end of the code span whose opening backtick run starts at `pos`, or 0 when it has no
// closing run of the same length.
std::size_t code_span_end(std::string_view text, std::size_t pos, std::size_t to)
{
    const std::size_t run = count_run(text, pos, to, '`');
    for (std::size_t scan = pos + run; scan < to;) {
        if (text[scan] != '`') {
            ++scan;
            continue;
        }
        const std::size_t closing = count_run(text, scan, to, '`');
        if (closing == run)
            return scan + closing;
        scan += closing;
    }
    return 0;
}

bool white_space_before(std::string_view text, std::size_t end)
{
    return white_space_length_before(text, end) > 0;
}

// The closing "$" of inline math whose content starts at `pos`, or `to` when there is none.
std::size_t inline_math_close(std::string_view text, std::size_t pos, std::size_t to)
{
    for (std::size_t scan = pos; scan < to; ++scan) {
        const char c = text[scan];
        if (c == '\\' && scan + 1 < to) {
            ++scan;
            continue;
        }
        if (c != '$')
            continue;
        if (scan + 1 < to && text[scan + 1] == '$')
            return to; // "$$" never closes inline math: the span is not math
        if (scan > pos && !white_space_before(text, scan) && !(scan + 1 < to && is_ascii_digit(text[scan + 1])))
            return scan;
    }
    return to;
}

// The opening of the closing "$$" of display math whose content starts at `pos`, or `to`.
std::size_t display_math_close(std::string_view text, std::size_t pos, std::size_t to)
{
    for (std::size_t scan = pos; scan + 1 < to; ++scan) {
        if (text[scan] == '\\') {
            ++scan;
            continue;
        }
        if (text[scan] == '$' && text[scan + 1] == '$')
            return scan;
    }
    return to;
}

} // namespace

std::vector<MathSpan> find_math_spans(std::string_view text, std::size_t from, std::size_t to)
{
    std::vector<MathSpan> spans;
    std::size_t pos = from;
    while (pos < to) {
        const char c = text[pos];
        if (c == '\\') {
            pos += (pos + 1 < to && is_ascii_punctuation(text[pos + 1])) ? 2 : 1;
            continue;
        }
        if (c == '`') {
            const std::size_t end = code_span_end(text, pos, to);
            pos = end != 0 ? end : pos + count_run(text, pos, to, '`');
            continue;
        }
        if (c != '$') {
            ++pos;
            continue;
        }
        const std::size_t run = count_run(text, pos, to, '$');
        if (run == 2) {
            const std::size_t close = display_math_close(text, pos + 2, to);
            if (close < to && close > pos + 2) {
                spans.push_back({{pos, close + 2}, {pos + 2, close}, true});
                pos = close + 2;
                continue;
            }
        } else if (run == 1 && pos + 1 < to && white_space_length_at(text, pos + 1) == 0) {
            const std::size_t close = inline_math_close(text, pos + 1, to);
            if (close < to) {
                spans.push_back({{pos, close + 1}, {pos + 1, close}, false});
                pos = close + 1;
                continue;
            }
        }
        pos += run;
    }
    return spans;
}

} // namespace ostrel::markdown::detail
