/*
 * Pairs JSON schema texts with the grammar expected for each, all as compile-time constants. The
 * comparison is byte for byte, so layout counts: a grammar is one rule per line, sorted by rule
 * name, with a newline after the last one. The macros hold rules that recur across the entries,
 * and they are undefined at the end so that they do not leak into files including this header.
 */
#pragma once

// Schemas and the exact grammars the converter writes for them, shared by the converter's own
// test and the test that feeds every grammar to the real llama-server.

#include <string_view>

namespace ostrel::providers::testing {

// A macro, not a constant, because only literals can be joined by standing next to each other. The
// rule caps white space at two newlines and twenty blanks or tabs, so a model cannot go on
// producing it for ever.
#define OSTREL_SPACE_RULE R"(space ::= | " " | "\n"{1,2} [ \t]{0,20})" "\n"
#define OSTREL_CHAR_RULE R"(char ::= [^"\\\x7F\x00-\x1F] | [\\] (["\\bfnrt] | "u" [0-9a-fA-F]{4}))" "\n"
// The trailing space belongs to the value, so the rules that use it need not allow for white space
// before the next comma or bracket.
#define OSTREL_STRING_RULE R"(string ::= "\"" char* "\"" space)" "\n"

// Any JSON value. The rules call each other through value, so nesting has no limit.
inline constexpr std::string_view kAnyValueRules =
    R"(array ::= "[" space ("]" | value ("," space value)* "]") space)" "\n"
    R"(boolean ::= ("true" | "false") space)" "\n"
    OSTREL_CHAR_RULE
    R"(null ::= "null" space)" "\n"
    R"(number ::= "-"? ("0" | [1-9] [0-9]*) ("." [0-9]+)? (("e" | "E") [+-]? [0-9]+)? space)" "\n"
    R"(object ::= "{" space ("}" | string ":" space value ("," space string ":" space value)* "}") space)" "\n"
    R"(root ::= value)" "\n"
    OSTREL_SPACE_RULE
    OSTREL_STRING_RULE
    R"(value ::= object | array | string | number | boolean | null)" "\n";

struct GoldenGrammar {
    // Labels the entry when a test fails.
    const char* name;
    const char* schema;
    std::string_view grammar;
    // Whether every text the grammar allows is short, so that a completion it constrains ends
    // on its own even on a model with random weights.
    bool bounded;
};

// Member rules are named after their path: "due date" inside the root becomes root-due-date, while
// its literal keeps the space. Enumeration values are escaped twice, first for JSON and then for
// the grammar, so a"b becomes "a\"b" and then "\"a\\\"b\"". An entry is unbounded as soon as a
// star can be reached, as in the digits of an integer or the items of an array.
inline constexpr GoldenGrammar kGoldenGrammars[] = {
    {"the empty schema accepts any value", "{}", kAnyValueRules, false},
    {"so does the schema true", "true", kAnyValueRules, false},
    {"an integer", R"({"type": "integer"})",
     R"(integer ::= "-"? ("0" | [1-9] [0-9]*) space)" "\n"
     "root ::= integer\n"
     OSTREL_SPACE_RULE,
     false},
    {"a boolean", R"({"type": "boolean"})",
     R"(boolean ::= ("true" | "false") space)" "\n"
     "root ::= boolean\n"
     OSTREL_SPACE_RULE,
     true},
    {"a string of at most 80 characters", R"({"type": "string", "maxLength": 80})",
     OSTREL_CHAR_RULE
     R"(root ::= "\"" char{0,80} "\"" space)" "\n"
     OSTREL_SPACE_RULE
     OSTREL_STRING_RULE,
     true},
    {"an enumeration with a quote in a value", R"({"enum": ["plain", "a\"b"]})",
     R"(root ::= ("\"plain\"" | "\"a\\\"b\"") space)" "\n"
     OSTREL_SPACE_RULE,
     true},
    {"a closed object, members in the order of required",
     R"({"type": "object", "additionalProperties": false,
         "properties": {"name": {"type": "string"}, "tags": {"type": "array", "items": {"type": "string", "enum": ["a", "b"]}}},
         "required": ["tags", "name"]})",
     OSTREL_CHAR_RULE
     R"(root ::= "{" space root-tags-kv "," space root-name-kv "}" space)" "\n"
     R"(root-name-kv ::= "\"name\"" space ":" space string)" "\n"
     R"(root-tags ::= "[" space (root-tags-item ("," space root-tags-item)*)? "]" space)" "\n"
     R"(root-tags-item ::= ("\"a\"" | "\"b\"") space)" "\n"
     R"(root-tags-kv ::= "\"tags\"" space ":" space root-tags)" "\n"
     OSTREL_SPACE_RULE
     OSTREL_STRING_RULE,
     false},
    {"an object without members", R"({"type": "object", "additionalProperties": false, "properties": {}})",
     R"(root ::= "{" space "}" space)" "\n"
     OSTREL_SPACE_RULE,
     true},
    {"a nested verdict with short texts",
     R"({"type": "object", "additionalProperties": false,
         "properties": {
           "due date": {"type": "string", "maxLength": 6},
           "ok": {"type": "boolean"},
           "light": {"enum": ["red", "green"]},
           "note": {"type": "object", "additionalProperties": false,
                    "properties": {"by": {"type": "null"}}, "required": ["by"]}},
         "required": ["light", "due date", "ok", "note"]})",
     R"(boolean ::= ("true" | "false") space)" "\n"
     OSTREL_CHAR_RULE
     R"(null ::= "null" space)" "\n"
     R"(root ::= "{" space root-light-kv "," space root-due-date-kv "," space root-ok-kv "," space root-note-kv "}" space)" "\n"
     R"(root-due-date ::= "\"" char{0,6} "\"" space)" "\n"
     R"(root-due-date-kv ::= "\"due date\"" space ":" space root-due-date)" "\n"
     R"(root-light ::= ("\"red\"" | "\"green\"") space)" "\n"
     R"(root-light-kv ::= "\"light\"" space ":" space root-light)" "\n"
     R"(root-note ::= "{" space root-note-by-kv "}" space)" "\n"
     R"(root-note-by-kv ::= "\"by\"" space ":" space null)" "\n"
     R"(root-note-kv ::= "\"note\"" space ":" space root-note)" "\n"
     R"(root-ok-kv ::= "\"ok\"" space ":" space boolean)" "\n"
     OSTREL_SPACE_RULE
     OSTREL_STRING_RULE,
     true},
};

#undef OSTREL_SPACE_RULE
#undef OSTREL_CHAR_RULE
#undef OSTREL_STRING_RULE

} // namespace ostrel::providers::testing
