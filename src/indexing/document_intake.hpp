#pragma once

// How the Markdown files of a workspace root reach the document index: the workspace scanner
// lists a folder's files and indexes each (writing a document id into a file that has none). The
// workspace file system registers its implementation as this shared service; while none is
// registered, a root contributes only the documents that are already indexed.

#include <filesystem>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

class DocumentIntake {
public:
    virtual ~DocumentIntake() = default;

    // The Markdown files under `folder`, in the scanner's order, or the scan's error.
    virtual Result<std::vector<std::filesystem::path>> scan_markdown_files(const std::filesystem::path& folder) = 0;
    // Brings `file` into the document index, minting a missing id; the outcome is the caller's to
    // use or drop.
    virtual Result<void> index_document_file(const std::filesystem::path& file) = 0;
};

} // namespace ostrel
