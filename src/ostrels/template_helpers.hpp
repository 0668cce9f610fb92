#pragma once

// The template engine as the recipes use it: strict mode off (a missing value renders as nothing
// and reaches a helper as null), no escaping anywhere, and the recipe helpers:
//
//   upper, lower      the full Unicode case mapping of a text (ß -> SS; final sigma)
//   capitalize        the first character replaced by the first character of its uppercase mapping
//   truncate          text, length (an integer >= 0, else 100), suffix (a text, else "..."),
//                     counted in characters; no parameters at all write nothing
//   default           value, fallback: the fallback for null and "", a text as it stands, any
//                     other value as compact JSON (false, 0, [1,2])
//   json              the value as JSON with two-space indentation and sorted keys (null if missing)
//   word_count        runs of characters that are not Unicode white space
//   char_count        Unicode scalar values
//   date_format       an RFC 3339 date-time in its own offset through a strftime pattern (default
//                     "%Y-%m-%d"); a text that does not parse, or a pattern with a specifier we do
//                     not know, writes the date text unchanged; a date that is no text writes nothing
//   chain             nothing (the chain resolution reads the recipe ids from the template text)
//   eq, ne            two JSON values the same (type and content; 1 and 1.0 differ)
//   gt, lt, gte, lte  two signed 64-bit integers compared
//   and, or, not, len the engine's usual helpers (len counts characters of a text, entries of a
//                     list or object, and gives 0 otherwise)
// A "text" parameter that is not a JSON string counts as the empty text. The comparisons give a
// boolean value (usable as the condition of an `if`); with fewer than two parameters, or for
// gt/lt/gte/lte a parameter that is not such an integer, the render fails.
//
// Two engines are kept, configured alike: one renders, the other serves the syntax check, where
// every value is missing and a comparison with a null is false rather than an error (so a sound
// `{{#if (gt document.word_count 100)}}` passes the check). Both are built once and only read.

#include <string>
#include <string_view>

#include "handlebars/template_engine.hpp"
#include "util/result.hpp"

namespace ostrel {

class RecipeTemplateEngine {
public:
    // The engine's render of a template text against a JSON value; the engine's error on failure.
    Result<std::string> render(std::string_view text, const handlebars::Value& data) const
    {
        return m_render.render(text, data);
    }

    // The render of the syntax check.
    Result<std::string> render_for_check(std::string_view text, const handlebars::Value& data) const
    {
        return m_check.render(text, data);
    }

private:
    friend RecipeTemplateEngine register_template_helpers();

    handlebars::TemplateEngine m_render;
    handlebars::TemplateEngine m_check;
};

// The engine with every helper above; cannot fail.
RecipeTemplateEngine register_template_helpers();

} // namespace ostrel
