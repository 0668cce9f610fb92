#pragma once

// Which repository ids, revisions and file paths may be put into a hub address. The checks
// admit a small alphabet only, so nothing the page sends can add a query, climb out of the
// repository or reach another route of the hub.

#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::hub {

// "owner/name": two non-empty parts split by one "/", neither beginning with ".", of ASCII
// letters, digits, "-", "." and "_".
bool is_valid_repo_id(std::string_view text);
// Non-empty, no "..", of ASCII letters, digits, "-", ".", "/" and "_" ("refs/pr/1", a commit hash).
bool is_valid_revision(std::string_view text);
// Non-empty, not beginning with "/", no "..", ending in ".gguf" (any case), of ASCII letters,
// digits, "-", ".", "/" and "_".
bool is_valid_gguf_path(std::string_view text);

// The three checks in that order (the file's only when one is given); the first failure gives
// "invalid repo id: x", "invalid revision: x" or "invalid GGUF filename: x".
Result<void> check_hub_reference(std::string_view repo, std::string_view revision,
                                 std::optional<std::string_view> file = std::nullopt);

} // namespace ostrel::hub
