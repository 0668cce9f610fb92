/*
 * Moves a template to the system trash after resolving its id and reading its text. The text is
 * needed because the built-in mark is stored in the front matter, so a template that cannot be
 * read is not deleted either.
 */
#include "doc_templates/files.hpp"
#include "doc_templates/lifecycle.hpp"
#include "doc_templates/summary.hpp"
#include "document_files/moves/system_trash.hpp"
#include "util/log.hpp"

namespace ostrel::doc_templates {

Result<void> delete_template(const std::filesystem::path& folder, std::string_view id)
{
    const auto path = OSTREL_TRY(resolve_template_path(folder, id));
    const auto text = OSTREL_TRY(read_template_text(path));
    if (build_template_summary(id, path, text).builtin)
        return fail("This is a built-in template and can't be deleted.");
    if (auto trashed = file_moves::move_to_system_trash(path); !trashed) {
        log::get("ostrel_lib::commands::doc_templates")
            ->warn("doc_templates: cannot trash {}: {}", path.string(), trashed.error().message());
        return fail("The template could not be moved to the trash.");
    }
    return ok();
}

} // namespace ostrel::doc_templates
