#pragma once

// Splits a template into the tokens of handlebars.js's own lexer, rule for rule: text between tags,
// the escaped "\{{" and "\\{{" forms, comments, and inside a tag its ids, separators, literals and
// braces. Where its rules list several candidates, the first that matches wins, as there.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::handlebars {

enum class TokenKind {
    Content,
    Comment,
    Open,             // {{ or {{&
    OpenUnescaped,    // {{{
    OpenBlock,        // {{#
    OpenEndBlock,     // {{/
    OpenInverse,      // {{^
    OpenInverseChain, // {{else
    Inverse,          // {{else}} or {{^}}
    OpenPartial,      // {{>
    OpenPartialBlock, // {{#>
    OpenRaw,          // {{{{
    CloseRaw,         // }}}}
    Decorator,        // {{* or {{#*
    Close,            // }}
    CloseUnescaped,   // }}}
    OpenSexpr,        // (
    CloseSexpr,       // )
    Equals,
    Id,
    Sep,
    Data, // @
    String,
    Number,
    Boolean,
    Undefined,
    Null,
    OpenBlockParams,  // as |
    CloseBlockParams, // |
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;   // as written (for ids in brackets, with the brackets)
    std::string value;  // content, a literal's text, an id's name
    std::size_t offset = 0;
};

// Byte length of the JavaScript white-space character (\s) at `pos`, or 0.
std::size_t js_space_at(std::string_view text, std::size_t pos);

// The tokens of `text`, ending with one End token. Fails, naming the place, where no rule matches
// (an unclosed comment, a stray character inside a tag).
Result<std::vector<Token>> lex_template(std::string_view text);

} // namespace ostrel::handlebars
