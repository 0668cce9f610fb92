#pragma once

// The text search's answer written as JSON text straight away, with the very bytes that
// nlohmann's dump() gives for the hits' JSON tree (to_json): a search with hundreds of MB of hits
// then never holds a tree of them and a copy of it as text besides.

#include <string>
#include <string_view>

#include "search/body_search.hpp"
#include "search/workspace_text_search.hpp"

namespace ostrel::search {

// Appends `text` as a JSON string, quotes included, escaped as dump() escapes it: `"` and `\` with
// a backslash, backspace, tab, line feed, form feed and carriage return as \b \t \n \f \r, every
// other character below U+0020 as \u00xx (lower-case hex), everything else as it is. A text that is
// not well-formed UTF-8 throws what dump() throws for it (type_error 316).
void append_json_string(std::string& out, std::string_view text);

// Appends `hit` as the JSON object to_json(hit) dumps to, with `path_json` and `name_json` as the
// texts of its `filePath` and `fileName` (written by append_json_string: the hits of one file
// share them).
void append_hit_json(std::string& out, std::string_view path_json, std::string_view name_json,
                     const WorkspaceSearchHit& hit);

// The same for a hit as the search finds it, with the score of every plain search hit (1).
void append_hit_json(std::string& out, std::string_view path_json, std::string_view name_json, const LineHit& hit);

// Where the JSON strings of a hit's line and of the line after it stand in the text it was
// appended to.
struct HitJsonSpans {
    std::size_t line_start = 0;
    std::size_t line_end = 0;
    std::size_t after_start = 0;
    std::size_t after_end = 0;
};

// The same as append_hit_json, answering where its strings stand. With `previous`, the spans of a
// hit of the same text on the line just before, still in `out`: the line and the line before are
// that hit's following line and line, and their JSON strings are copied instead of being written
// again (a common word is on many lines, and each line stands in up to three hits). The hit's
// texts must be well-formed UTF-8, as those of a searched file are: they are not checked again.
HitJsonSpans append_line_hit_json(std::string& out, std::string_view path_json, std::string_view name_json,
                                  const LineHit& hit, const HitJsonSpans* previous);

} // namespace ostrel::search
