#pragma once

// The document intake of the workspace file system: the scanner's Markdown files of a folder, and
// a file brought into the document index (a missing id minted) with the write guard's consent.
// Start-up registers it, so switching semantic search on schedules the roots' files.

#include <memory>

#include "indexing/document_intake.hpp"

namespace ostrel {

class App;
class Database;
class OstrelConfig;
class WriteGuard;

std::shared_ptr<DocumentIntake> make_workspace_document_intake(std::shared_ptr<Database> database,
                                                               std::shared_ptr<OstrelConfig> config,
                                                               std::shared_ptr<WriteGuard> guard);

} // namespace ostrel
