#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The `tags` column of `document_index`: a JSON array of strings. Text that is not exactly such an
// array (other JSON, a list of numbers, trailing characters after the array) gives no tags,
// silently, as does a NULL column (nothing given).
std::optional<std::vector<std::string>> parse_tags_column(const std::optional<std::string>& text);

} // namespace ostrel
