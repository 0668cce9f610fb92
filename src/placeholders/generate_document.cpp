/*
 * Takes a request through its checks, the filling and the exclusive create, leaving at the first
 * step that fails. The guard is asked before the file is created and told of it only afterwards,
 * so a failed create is never recorded as opened.
 */
#include "placeholders/generate_document.hpp"

#include <filesystem>

#include "filesystem/write_guard.hpp"
#include "placeholders/blocking_join.hpp"
#include "placeholders/filled_document.hpp"
#include "placeholders/output_checks.hpp"

namespace ostrel::placeholders {

Result<CreatedFile> generate_filled_document(const FilledDocumentRequest& request, WriteGuard& guard,
                                             Runtime& runtime)
{
    const std::string folder = OSTREL_TRY(validate_output_folder(request.directory));
    std::string name = OSTREL_TRY(validate_output_file_name(request.filename));
    const std::filesystem::path target = std::filesystem::path(folder) / name;
    if (request.source_text.size() > kMaxSourceBytes)
        return fail(Error(std::string(kSourceTooLarge)));
    const std::string text =
        OSTREL_TRY(run_sized(runtime, "generate_filled_document", request.source_text.size(), kInlineTextBytes,
                             [&] { return compose_filled_document(request.source_text, request.values); }));
    // Composing refuses by a least size that leaves out the quotes and escapes added in the front
    // matter, so the real length is measured here.
    if (text.size() > kMaxFilledBytes)
        return fail(Error(std::string(kFilledTooLarge)));
    OSTREL_TRY_VOID(guard.check_write_allowed(target));
    OSTREL_TRY_VOID(create_new_file(target, text));
    guard.record_open_gesture(target);
    return created_file(target, std::move(name));
}

} // namespace ostrel::placeholders
