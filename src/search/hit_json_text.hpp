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

} // namespace ostrel::search
