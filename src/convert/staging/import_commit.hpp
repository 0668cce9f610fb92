#pragma once

// The commit of an import: the staged pictures copied into the folder "assets" beside the saved
// Markdown file, where its links "assets/<name>" point. A file already there is never
// overwritten or removed (asset names derive from the content, so it holds the same picture);
// a target is created new (O_EXCL, links not followed), flushed, and removed again only when this
// call created it and could not write it. The staging folder goes once every picture is in
// place; after a failure it stays, so a later call places the rest.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::convert {

struct CommitOutcome {
    std::vector<std::filesystem::path> written; // in the order of the staging listing
    std::uint64_t already_present = 0;
    std::uint64_t skipped = 0; // items that are not plain files with asset names
    std::uint64_t failed = 0;
};

// Places the pictures of the canonical import `id` beside `md_path`. Fails with "import staging
// not found", "document not found", "document path is not a file", "document has no parent
// directory", "could not create the assets folder next to the document", or "the assets folder
// next to the document points elsewhere" (an "assets" that is a link to another folder).
// Pictures that cannot be read or written are counted in `failed`.
Result<CommitOutcome> commit_import_staging(const std::filesystem::path& app_data_dir, std::string_view id,
                                            const std::filesystem::path& md_path);

} // namespace ostrel::convert
