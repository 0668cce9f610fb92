#pragma once

// Our Handlebars engine: one engine for the prompts and for the recipes.
//
// A template text is compiled afresh on every render (no template is registered by name) and
// rendered against a JSON value. The syntax and the output follow handlebars.js 4.7 on the ground
// the two share, which a differential test checks byte for byte:
//
//   {{path}}        the value, escaped by the engine's escape function
//   {{{path}}}      the value unescaped ({{&path}} likewise)
//   \{{...}}        written literally as {{...}} (\\{{x}} writes one backslash, then x's value)
//   {{! c }}        comments, also {{!-- c --}} which may hold "}}"
//   {{~x~}}         white space beside the tag removed up to the next non-space text
//   {{#if x}}...{{else if y}}...{{else}}...{{/if}}, {{#unless x}}, {{^if x}} (inverted)
//   {{#each list}}...{{/each}} with {{this}}, {{name}}, {{@index}}, {{@key}}, {{@first}},
//                   {{@last}}, {{../name}}, and "as |item idx|" block parameters
//   {{#with obj}}...{{/with}}, {{lookup obj key}}, {{log value}}
//   paths: a.b.c, a/b, this.a, ./a, ../a, [a b] (a literal segment), @root.a, list.length
//   literals as parameters: "text", 'text', 12, -1.5, true, false, null, undefined
//   subexpressions: (helper a b), hash parameters key=value
//
// A block tag, {{else}}, a comment or a partial standing alone on its line takes the line with it,
// as in handlebars.js.
//
// Values are written as handlebars.js writes JavaScript values: null and missing values as empty
// text, numbers in JavaScript's shortest form (1.0 as "1", 1e21 as "1e+21"), booleans as
// "true"/"false", a list as its items joined by "," and an object as "[object Object]".
//
// Truthiness (`if`, `unless`): missing, null, false, "", 0, [] and {} are false. The empty object
// is the one place where this differs from handlebars.js, which holds {} true: a present but empty
// record counts as empty here. `with` renders its `else` part for missing, null, false, "" and
// [] only, and `each` for a list or object without entries and for anything that is neither.
//
// Where handlebars.js would carry on, this engine fails the render with an error naming the place
// ("at line L column C"): a syntax error, an unclosed block ("unclosed block `if` opened at line 2
// column 1"), a mismatched close ("`{{/each}}` at line 5 column 1 does not close `{{#if}}` opened
// at line 2 column 1"), a block whose helper the engine does not define ("unknown block helper
// `foo` at ..."; handlebars.js would treat it as a section), a mustache with parameters that names
// no helper, a partial or partial block (no partial is ever registered), a decorator or raw block,
// and blocks or subexpressions nested deeper than kMaxNesting, so that hostile text cannot
// exhaust the stack.
//
// The engine is configured once (escape function, strict mode, helpers) and then only read: any
// number of threads may render with it at once.

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::handlebars {

using Value = nlohmann::ordered_json;

// Blocks and subexpressions nested deeper than this fail the compile.
inline constexpr std::size_t kMaxNesting = 100;

// Appends `text`, escaped, to `out`.
using EscapeFunction = std::function<void(std::string_view text, std::string& out)>;

// The standard Handlebars set: & < > " ' ` = become &amp; &lt; &gt; &quot; &#x27; &#x60; &#x3D;.
void html_escape(std::string_view text, std::string& out);
// Appends `text` unchanged (the recipes' escape function).
void no_escape(std::string_view text, std::string& out);

// Whether a reference to a missing value fails the render.
enum class StrictMode : bool { Off, On };

// What a registered helper is given: its positional parameters (a missing value arrives as null)
// and its hash parameters, in the order written.
struct HelperCall {
    std::string_view name;
    std::span<const Value> params;
    const Value& hash; // an object
};

// What a registered helper gives back.
struct HelperOutput {
    enum class Kind : bool { Text, Json };
    Kind kind = Kind::Text;
    std::string text; // Kind::Text: written as it stands (never escaped); a text in a subexpression
    Value json;       // Kind::Json: written like a variable (escaped); the value in a subexpression

    static HelperOutput write(std::string text) { return {Kind::Text, std::move(text), {}}; }
    static HelperOutput value(Value json) { return {Kind::Json, {}, std::move(json)}; }
};

// A helper fails the render with its own error, passed through unchanged.
using Helper = std::function<Result<HelperOutput>(const HelperCall&)>;

class TemplateEngine {
public:
    // HTML escaping, strict mode off, the built-in helpers only (if, unless, each, with, lookup,
    // log): the configuration the prompts use.
    TemplateEngine() = default;

    void set_escape(EscapeFunction escape) { m_escape = std::move(escape); }

    // In strict mode a path that names a missing value fails the render ("variable `a.b` not found
    // at line L column C"), except as the parameter of `if` and `unless`, whose purpose is to test
    // it. A present null is not missing.
    void set_strict_mode(StrictMode mode) { m_strict = mode; }
    StrictMode strict_mode() const { return m_strict; }

    // Binds `helper` to `name` for mustaches and subexpressions ({{name a b}}, (name a)); a later
    // registration of the same name replaces the earlier. Registered helpers are not block
    // helpers: {{#name}} stays an unknown block helper. Fails, changing nothing, for an empty name
    // or one of the built-in helpers' names.
    Result<void> register_helper(std::string name, Helper helper);

    // Compiles `text` and renders it against `data`. Fails with the compile error or the first
    // error met while rendering; nothing is written anywhere on failure.
    Result<std::string> render(std::string_view text, const Value& data) const;

    // Compiles `text` without rendering it (the syntax check on its own).
    Result<void> check_syntax(std::string_view text) const;

private:
    friend class Renderer;

    EscapeFunction m_escape = html_escape;
    StrictMode m_strict = StrictMode::Off;
    std::map<std::string, Helper, std::less<>> m_helpers;
};

} // namespace ostrel::handlebars
