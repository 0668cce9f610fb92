#pragma once

#include <string>

#include "playbook/playbook.hpp"

namespace ostrel::playbook {

// A playbook read from disk (see trust/playbook_loader.hpp).
struct LoadedPlaybook {
    std::string path;      // canonical: links resolved; how the trust registry compares paths
    std::string file_name; // the last component of `path`
    std::string hash;      // the content hash of the parse
    ParsedPlaybook parsed;
};

} // namespace ostrel::playbook
