#pragma once

// Which version of a playbook was approved: the content hash of its parsed content (not of the
// Markdown bytes), and the snapshot of that content kept under the application data folder as
// "trust/playbooks/<64 hex digits>.json", so a later version can be compared with it.
//
// The hash is SHA-256 over `{"v":1,"content":` + the content's compact JSON + `}`, written
// "sha256:" + 64 lowercase hex digits: two files have one hash exactly when their content JSON
// bytes are equal, whatever else differs in their Markdown.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playbook/playbook.hpp"
#include "util/result.hpp"

namespace ostrel::trust {

playbook::PlaybookContent playbook_content_from_parsed(const playbook::ParsedPlaybook& parsed);

std::string playbook_content_hash(const playbook::PlaybookContent& content);

// The hash of the parsed playbook's content form.
std::string parsed_playbook_hash(const playbook::ParsedPlaybook& parsed);

// True for "sha256:" followed by exactly 64 lowercase hexadecimal digits.
bool is_content_hash(std::string_view text);

// <app data>/trust/playbooks/<digits>.json, or none when the hash is not well formed.
std::optional<std::filesystem::path> snapshot_path(const std::filesystem::path& app_data, std::string_view hash);

// Writes the content's snapshot (folders made as needed, the file replaced atomically), with the
// failure texts "create snapshot directory: ...", "write snapshot: ...". Only the approval calls
// it, holding the trust registry's lock.
Result<void> write_snapshot(const std::filesystem::path& app_data, const playbook::PlaybookContent& content);

// The content of the snapshot of `hash`, read back and verified by hashing it again; none for a
// malformed hash, a missing or unreadable file, text that is not UTF-8 or does not read, or a
// content whose hash differs. Never fails; needs no lock.
std::optional<playbook::PlaybookContent> load_snapshot(const std::filesystem::path& app_data, std::string_view hash);

// Deletes the snapshot of `hash` unless one of `hashes_in_force` (the approved entries that will
// remain) is that hash. Every failure is ignored: an orphaned snapshot does no harm.
void delete_orphaned_snapshot(const std::filesystem::path& app_data, const std::vector<std::string>& hashes_in_force,
                              std::string_view hash);

} // namespace ostrel::trust
