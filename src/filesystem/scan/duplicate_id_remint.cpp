#include "filesystem/scan/duplicate_id_remint.hpp"

#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/scan/document_index_rows.hpp"
#include "filesystem/scan/id_write_policy.hpp"
#include "filesystem/scan/scan_log.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ostrel {

namespace {

constexpr int kRemintAttempts = 8;

// An optional id as the log lines show it: None, or Some("doc_...").
std::string shown_id(const std::optional<std::string>& id)
{
    return id ? str_cat("Some(\"", *id, "\")") : std::string("None");
}

} // namespace

Result<std::optional<std::string>> remint_duplicate_id(Database& database, const std::filesystem::path& path,
                                                       const std::function<std::string()>& next_id)
{
    auto logger = log::get(k_file_scanner_log_target);
    const std::string shown = display_path(path);
    const std::optional<std::string> old_id = read_document_id_from_file(path);
    for (int attempt = 0; attempt < kRemintAttempts; ++attempt) {
        const std::string candidate = next_id ? next_id() : generate_document_id();
        if (OSTREL_TRY(document_id_exists(database, candidate)))
            continue;
        Result<void> written = may_write_document_id(path)
                                   ? overwrite_document_id(path, candidate)
                                   : Result<void>(fail("not a Markdown file under its own path"));
        if (!written) {
            logger->warn("re-mint write failed for {}: {} — skipping", shown, written.error().message());
            return std::optional<std::string>();
        }
        const std::optional<std::string> read_back = read_document_id_from_file(path);
        if (read_back != candidate) {
            logger->warn("re-mint not confirmed on disk for {} (read back {}); skipping", shown, shown_id(read_back));
            return std::optional<std::string>();
        }
        logger->warn("re-minted duplicate id {} → {} for {}", shown_id(old_id), candidate, shown);
        return std::optional<std::string>(candidate);
    }
    return fail("could not generate a unique document id after ", kRemintAttempts, " attempts");
}

} // namespace ostrel
