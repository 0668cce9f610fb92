#pragma once

// The four starter playbooks compiled into the program, and the blank playbook.
//
// At every start, before the main window, `restore_builtin_templates` writes each built-in into
// the library folder when its file is missing or is a built-in of another version; a file that
// the user has made their own (its block no longer says `builtin` true), or whose front matter
// cannot be read, is left alone. No record of earlier restores exists: each start decides from
// what is on disk. A built-in whose text was edited by hand is moved to the trash before the
// shipped text takes its place, so the edit can still be recovered; when the trash refuses, the
// file stays as it is.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::doc_templates {

struct BuiltinTemplate {
    std::string_view file_name;
    std::string_view text;
};

// The built-ins in their order: two English, then two Polish playbooks.
std::span<const BuiltinTemplate> builtin_templates();

// The 808-byte blank playbook a new playbook starts from; its first line is
// "# Playbook: [Agreement name]".
std::string_view blank_playbook_text();

// The number of files written (0 to 4), or "The template library could not be opened." when the
// library folder of `app_data_dir` cannot be made. A built-in that cannot be read or written
// leaves a warning and does not stop the others.
Result<std::size_t> restore_builtin_templates(const std::filesystem::path& app_data_dir);

} // namespace ostrel::doc_templates
