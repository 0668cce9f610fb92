/*
 * Brings the built-in playbooks on disk in line with the texts compiled into the program. For each
 * table entry the file is read, its front matter is compared with that of the shipped text, and
 * only then is anything trashed or written. A failure on one file is logged and counts as not
 * written, so the loop goes on to the next. No state is kept between calls apart from the constant
 * table.
 */
#include "doc_templates/builtin.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "bundled/doc_templates.hpp"
#include "doc_templates/files.hpp"
#include "doc_templates/format.hpp"
#include "doc_templates/front_matter.hpp"
#include "document_files/moves/system_trash.hpp"
#include "filesystem/atomic_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace ostrel::doc_templates {

namespace {

auto logger() { return log::get(std::string(kLogTarget)); }

// What is on disk under a built-in's name: nothing, its text, or the reason it cannot be read.
struct TargetRead {
    bool exists = false;
    std::string text;
};

Result<TargetRead> read_target(const std::filesystem::path& path)
{
    // Only ENOENT counts as a missing file. Any other error is a failure, so that a file which
    // exists but cannot be opened is not taken for absent and written over.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return TargetRead{};
        return fail(os_error(errno));
    }
    TargetRead read{true, {}};
    char buffer[65536];
    // Reads until a call returns 0, since one call may give less than the whole file: 70,000 bytes
    // need at least two reads and a last one that returns 0. EINTR only repeats the call.
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        if (count == 0)
            break;
        read.text.append(buffer, static_cast<std::size_t>(count));
    }
    if (!utf8::is_valid(read.text))
        return fail("stream did not contain valid UTF-8");
    return read;
}

// True when the file on disk is to be replaced by the shipped text.
bool is_stale_builtin(std::string_view on_disk, std::string_view shipped)
{
    const ParsedTemplateText parsed = parse_template_text(on_disk);
    if (parsed.front_matter.state != FrontMatterState::Mapping)
        return false;
    const TemplateMeta meta = parse_template_block(parsed.front_matter.mapping);
    if (!meta.builtin)
        return false;
    const ParsedTemplateText shipped_parsed = parse_template_text(shipped);
    return meta.version != parse_template_block(shipped_parsed.front_matter.mapping).version;
}

// Writes one built-in; true when its file was written.
bool restore_one(const std::filesystem::path& folder, const BuiltinTemplate& builtin)
{
    // The steps must keep this order: trashing comes before the write, because the write replaces
    // the target and the edited text would be gone.
    const std::filesystem::path target = folder / std::string(builtin.file_name);
    auto read = read_target(target);
    if (!read) {
        logger()->warn("doc_templates: cannot read built-in {}: {}", builtin.file_name, read.error().message());
        return false;
    }
    if (read->exists) {
        if (!is_stale_builtin(read->text, builtin.text))
            return false;
        // A hand edit of the old version goes to the trash, where the user can still find it.
        if (read->text != builtin.text) {
            if (auto trashed = file_moves::move_to_system_trash(target); !trashed) {
                logger()->warn("doc_templates: cannot restore {}: {}", builtin.file_name, trashed.error().message());
                return false;
            }
        }
    }
    if (auto written = write_file_atomically(target, builtin.text); !written) {
        logger()->warn("doc_templates: cannot restore {}: {}", builtin.file_name, written.error().message());
        return false;
    }
    return true;
}

} // namespace

std::span<const BuiltinTemplate> builtin_templates()
{
    // Static, because the returned span points into it. The count must follow the rows: a fifth
    // row does not compile, and a missing one leaves an entry with an empty file name.
    static const std::array<BuiltinTemplate, 4> table = {{
        {"services-msa-customer.playbook.md", bundled::services_msa_customer_playbook_md()},
        {"nda-mutual.playbook.md", bundled::nda_mutual_playbook_md()},
        {"uslugi-b2b-zamawiajacy.playbook.md", bundled::uslugi_b2b_zamawiajacy_playbook_md()},
        {"nda-wzajemna.playbook.md", bundled::nda_wzajemna_playbook_md()},
    }};
    return table;
}

std::string_view blank_playbook_text() { return bundled::blank_playbook_md(); }

Result<std::size_t> restore_builtin_templates(const std::filesystem::path& app_data_dir)
{
    const std::filesystem::path folder = app_data_dir / "templates";
    // The folder must exist before the loop, which writes straight into it.
    OSTREL_TRY_VOID(ensure_templates_folder(folder));
    std::size_t written = 0;
    for (const BuiltinTemplate& builtin : builtin_templates())
        written += restore_one(folder, builtin) ? 1 : 0;
    return written;
}

} // namespace ostrel::doc_templates
