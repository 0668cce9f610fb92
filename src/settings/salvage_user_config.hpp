#pragma once

// The lenient reading of a settings text that the strict reader refuses: what can be rescued of
// it, top-level section by section, over the defaults.
//
// The text is cut into top-level sections (a line that starts at column 0 with a key and a ":"
// opens one); each section is read alone and kept only if the settings still read strictly with
// it. When the roots are lost that way, they are rescued from the last `workspaces` section:
// first as a parsed list whose good entries are kept, else line by line from "- path:" and
// "indexing:" lines.

#include <string>
#include <string_view>
#include <vector>

#include "settings/user_config.hpp"

namespace ostrel {

struct SalvagedUserConfig {
    UserConfig settings;
    // Top-level keys whose values were not taken over, in text order; "<document>" when no
    // section was found; "workspaces (partial)" last when the roots were rescued separately.
    std::vector<std::string> dropped_keys;
};

// Never fails: the worst result is the defaults with ["<document>"].
SalvagedUserConfig salvage_user_config(std::string_view text);

} // namespace ostrel
