/*
 * Adapts the folder watcher, the Markdown scan and the index writer to the interfaces of the root
 * operations. The intake only bundles two callbacks; no scan or database work happens until one of
 * them is called.
 */
#include "documents/root_services.hpp"

#include "filesystem/scan/index_document_file.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "filesystem/watch/file_watcher.hpp"

namespace ostrel::documents {

Result<void> FileWatcherRoots::watch_path(const std::filesystem::path& folder)
{
    // The watcher pointer is used unchecked, so the object must be built with a non-null one.
    return m_watcher->watch_path(folder);
}

Result<void> FileWatcherRoots::unwatch_path(const std::filesystem::path& folder)
{
    return m_watcher->unwatch_path(folder);
}

RootIntake workspace_root_intake(Database& database, const std::filesystem::path& app_data_dir)
{
    RootIntake intake;
    // The folder path is captured by copy, because the callback may run after the caller's
    // argument is gone.
    intake.scan_markdown_files = [app_data_dir](const std::filesystem::path& folder) -> Result<std::vector<std::filesystem::path>> {
        const std::vector<std::filesystem::path> own_folders{app_data_dir};
        const auto entries = OSTREL_TRY(scan_markdown_files(folder, LeftOutFolders(own_folders)));
        std::vector<std::filesystem::path> files;
        files.reserve(entries.size());
        for (const FileEntry& entry : entries)
            files.emplace_back(entry.path);
        return files;
    };
    intake.index_document_file = [&database](const std::filesystem::path& file) -> Result<void> {
        // Only success or failure is passed on; the value of a successful call is dropped.
        OSTREL_TRY(index_document_file(database, file));
        return ok();
    };
    return intake;
}

} // namespace ostrel::documents
