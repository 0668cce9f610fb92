#pragma once

// The content-security-policy sources of the page's scripts, generated at build time with the
// table of embedded files (tools/embed_assets).

#include <string_view>
#include <vector>

namespace ostrel {

// One source ("'sha256-<Base64>'") per script file of the table (every ".js" and ".mjs"), of its
// uncompressed content, in the table's order.
std::vector<std::string_view> embedded_script_hashes();

} // namespace ostrel
