#pragma once

// The system's own services in the shapes the root operations take: the shared folder watcher
// as a `RootWatcher`, and the workspace scanner and index writer as a `RootIntake`.

#include <memory>

#include "documents/workspace_root_operations.hpp"

namespace ostrel {
class Database;
class FileWatcher;
} // namespace ostrel

namespace ostrel::documents {

// Forwards to the shared watcher, which it keeps alive.
class FileWatcherRoots final : public RootWatcher {
public:
    explicit FileWatcherRoots(std::shared_ptr<FileWatcher> watcher) : m_watcher(std::move(watcher)) {}
    Result<void> watch_path(const std::filesystem::path& folder) override;
    Result<void> unwatch_path(const std::filesystem::path& folder) override;

private:
    std::shared_ptr<FileWatcher> m_watcher;
};

// The Markdown scan of the workspace (the data folder `app_data_dir` left out) and
// `index_document_file` on `database` (which must outlive the intake).
RootIntake workspace_root_intake(Database& database, const std::filesystem::path& app_data_dir);

} // namespace ostrel::documents
