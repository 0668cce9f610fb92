#pragma once

// Completing a PDF's cross-reference data: when the file's one cross-reference stream leaves out
// dictionary objects that stand in the file, an incremental-update section is appended (a new
// cross-reference stream whose /Prev points at the old one) that lists exactly those, so a reader
// that follows only the cross-reference data finds every object.
//
// Conservative: only an unfiltered stream with /W [1 4 2] that is the file's first and only
// cross-reference section is extended; a file that looks any other way (a classic "xref" table,
// which is what Cairo writes, among them) is handed back unchanged. Bytes already there are never
// changed; the section is only appended.

#include <cstdint>
#include <vector>

namespace ostrel::exporting {

// `pdf`, possibly with the section appended. Never fails.
std::vector<std::uint8_t> append_xref_section(std::vector<std::uint8_t> pdf);

} // namespace ostrel::exporting
