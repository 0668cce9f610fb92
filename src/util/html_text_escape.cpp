/*
 * Escapes in a single pass, so ampersands it writes are not escaped again, but those already in
 * the input are: `&lt;` becomes `&amp;lt;`.
 */
#include "util/html_text_escape.hpp"

namespace ostrel {

void append_html_escaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.push_back(c);
        }
    }
}

std::string html_escaped(std::string_view text)
{
    std::string out;
    // Enough when nothing needs escaping; otherwise `out` grows further.
    out.reserve(text.size());
    append_html_escaped(out, text);
    return out;
}

} // namespace ostrel
