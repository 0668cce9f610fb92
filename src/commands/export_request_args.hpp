#pragma once

// The page's arguments of the export commands, decoded in the command table's order; a missing or
// undecodable one is refused before anything is exported.

#include "app/command_call.hpp"
#include "export/export_request.hpp"

namespace ostrel {

enum class ExportPictures { Ignored, Read };

// `content`, `title`, `includeMetadata`, `fontFamily` and, with ExportPictures::Read, `images`
// (each picture its id, its type and its Base64 `data`, or the `size` of its bytes sent beside the
// arguments; absent, null and [] alike).
Result<exporting::ExportRequest> read_export_request(const CommandCall& call, ExportPictures pictures);

} // namespace ostrel
