#pragma once

// `parse_playbook`: the text of a "*.playbook.md" file read into its content and diagnostics.
//
// The layout it reads: optional front matter (ignored); a level-1 title "Playbook: <name>"; header
// bullets "Agreement type:", "Our side:", "Governing law:" (or their Polish labels); free
// paragraphs, the description; then one level-2 heading per position, each followed by a bulleted
// list of labelled fields ("Required", "Priority", "Preferred", "Acceptable" with one sub-bullet
// per alternative, "Unacceptable", "Model wording", "Note", "Source", or in Polish). Labels are
// compared after full Unicode lower-casing; bold or linked labels read as plain ones.
//
// Parsing never fails: every rule the text breaks becomes a diagnostic naming its line (counted
// from the top of the file, front matter included; a byte-order mark changes no line). A block or
// bullet that is not used is a warning; anything that makes the playbook unusable is an error.

#include <string_view>

#include "playbook/playbook.hpp"

namespace ostrel::playbook {

// Pure: no state between calls, no file touched. Any thread.
ParsedPlaybook parse_playbook(std::string_view text);

} // namespace ostrel::playbook
