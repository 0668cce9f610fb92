#pragma once

// Which files the identity operations may write a document id into.
//
// The scans follow linked folders and files, so a file they list may live outside every
// workspace (a link to a synced folder, to /etc, to another user's notes), and writing an id into
// it would change a file the user never put into a workspace. And the scan takes ".txt" files as
// documents, but front matter put at the top of a plain text file (requirements.txt, LICENSE.txt)
// breaks it for every other program. So an id is written only into a Markdown file ("md" or
// "markdown", any ASCII case) that is reached under its own canonical path, no link on the way.
// Other listed files are indexed under an id that lives in the database only.

#include <filesystem>

namespace ostrel {

// True when `path` names a Markdown file under its canonical path (see above). False also when
// the path cannot be resolved.
bool may_write_document_id(const std::filesystem::path& path);

} // namespace ostrel
