#pragma once

// Reading a playbook file from disk: the path checked, the file read within 1 MiB, parsed and
// hashed; and, for a run, accepted only when it has no format error and its content is approved.
// Every failure is one sentence for the user; the cause behind it (a system error, where the bad
// UTF-8 is) is neither shown nor logged.

#include <cstddef>
#include <string>
#include <string_view>

#include "playbook/loaded_playbook.hpp"
#include "trust/trust_registry.hpp"
#include "util/result.hpp"

namespace ostrel::trust {

inline constexpr std::size_t kMaxPlaybookFileBytes = 1024 * 1024;

using playbook::LoadedPlaybook;

// Blocking. A playbook with errors or warnings loads all the same; the caller decides.
Result<LoadedPlaybook> load_playbook_file(std::string_view path);

// Blocking; may record an approved playbook that moved (see check_playbook_trust).
Result<LoadedPlaybook> load_approved_playbook(std::string_view path, TrustRegistry& trust);

// The body of the approve command: loads the file and approves it when it has no errors and its
// content is still the one the page previewed (`expected_hash`). Gives the user's sentence on failure.
Result<void> approve_playbook_file(std::string_view path, std::string_view expected_hash, TrustRegistry& trust);

} // namespace ostrel::trust
