#pragma once

// Writing the index's id back into a document that lost it.

#include <filesystem>
#include <string>
#include <string_view>

#include "filesystem/scan/heal_cooldown.hpp"
#include "util/result.hpp"

namespace ostrel {

struct IdStampOutcome {
    std::string id;       // the id the file holds now
    bool written = false; // true when this call wrote it
};

// Gives the file's own id when it has one (the file and the back-off are not touched); otherwise
// writes `id` into its front matter, records the write in `cooldown` and gives the id the file
// now holds. Fails with "Refusing to write a document id into <path>: not a Markdown file under
// its own path" for a file the id write policy excludes (id_write_policy.hpp), or with the
// error of the write (the file is then unchanged).
Result<IdStampOutcome> stamp_document_id(const std::filesystem::path& path, std::string_view id,
                                         HealCooldown& cooldown = HealCooldown::shared());

// Writes `id` into a file that carries none, unless the file was written this way less than 30
// seconds ago (logged at debug level and skipped) or the id write policy excludes it (skipped).
// A failure is logged as a warning and otherwise dropped; a write is logged at info level.
void heal_frontmatter_id(const std::filesystem::path& path, std::string_view id,
                         HealCooldown& cooldown = HealCooldown::shared());

} // namespace ostrel
