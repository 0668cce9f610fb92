/*
 * Adapts the workspace scanner and the document indexer to the DocumentIntake interface. The
 * factory hands three shared services to a class private to this code, so callers see only the
 * interface. Scanning yields plain paths, and each path can then be given to the indexing method;
 * errors from either are returned to the caller.
 */
#include "app/workspace_document_intake.hpp"

#include "database/database.hpp"
#include "document_files/core/index_file.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

namespace {

// Holds no state beyond its shared services, and its shares keep them alive for as long as the
// intake exists.
class WorkspaceDocumentIntake final : public DocumentIntake {
public:
    WorkspaceDocumentIntake(std::shared_ptr<Database> database, std::shared_ptr<OstrelConfig> config,
                            std::shared_ptr<WriteGuard> guard)
        : m_database(std::move(database)), m_config(std::move(config)), m_guard(std::move(guard))
    {
    }

    Result<std::vector<std::filesystem::path>> scan_markdown_files(const std::filesystem::path& folder) override
    {
        // The application's own data folder is named as one to leave out of the scan. The vector
        // is a local variable, so it outlives the scan call that uses it.
        const std::vector<std::filesystem::path> own_folders{m_config->app_data_dir()};
        // The qualification is needed because the member function of the same name hides the free
        // one.
        auto entries = OSTREL_TRY(ostrel::scan_markdown_files(folder, LeftOutFolders(own_folders)));
        std::vector<std::filesystem::path> files;
        files.reserve(entries.size());
        for (auto& entry : entries)
            files.emplace_back(std::move(entry.path));
        return files;
    }

    Result<void> index_document_file(const std::filesystem::path& file) override
    {
        // The success value is dropped, as the interface reports only success or failure.
        OSTREL_TRY(document_files::index_file(*m_database, *m_config, *m_guard, file.string(),
                                              document_files::MintIfMissing::Yes));
        return ok();
    }

private:
    std::shared_ptr<Database> m_database;
    std::shared_ptr<OstrelConfig> m_config;
    std::shared_ptr<WriteGuard> m_guard;
};

} // namespace

std::shared_ptr<DocumentIntake> make_workspace_document_intake(std::shared_ptr<Database> database,
                                                               std::shared_ptr<OstrelConfig> config,
                                                               std::shared_ptr<WriteGuard> guard)
{
    return std::make_shared<WorkspaceDocumentIntake>(std::move(database), std::move(config), std::move(guard));
}

} // namespace ostrel
