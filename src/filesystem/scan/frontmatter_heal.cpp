#include "filesystem/scan/frontmatter_heal.hpp"

#include "filesystem/document_id.hpp"
#include "filesystem/document_id_stamping.hpp"
#include "filesystem/scan/id_write_policy.hpp"
#include "filesystem/scan/scan_log.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ostrel {

Result<IdStampOutcome> stamp_document_id(const std::filesystem::path& path, std::string_view id,
                                         HealCooldown& cooldown)
{
    if (auto existing = read_document_id_from_file(path))
        return IdStampOutcome{std::move(*existing), false};
    if (!may_write_document_id(path))
        return fail("Refusing to write a document id into ", display_path(path),
                    ": not a Markdown file under its own path");
    auto stamped = OSTREL_TRY(write_document_id(path, id));
    cooldown.record(path);
    return IdStampOutcome{std::move(stamped.id), true};
}

void heal_frontmatter_id(const std::filesystem::path& path, std::string_view id, HealCooldown& cooldown)
{
    auto logger = log::get(k_file_scanner_log_target);
    const std::string shown = display_path(path);
    if (cooldown.is_cooling(path)) {
        logger->debug("Skipping frontmatter heal for {} — healed <{}s ago (write ping-pong back-off)", shown,
                      HealCooldown::kWindow.count());
        return;
    }
    // A file that may not carry an id keeps its index id in the database alone.
    if (!may_write_document_id(path))
        return;
    auto stamped = stamp_document_id(path, id, cooldown);
    if (!stamped) {
        logger->warn("Failed to heal on-disk frontmatter for {}: {}", shown, stamped.error().message());
        return;
    }
    if (stamped->written)
        logger->info("Healed missing frontmatter id for {} (restored {})", shown, stamped->id);
}

} // namespace ostrel
