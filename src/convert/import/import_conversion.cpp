/*
 * Turns a source file into an import preview in two stages. The first gets a conversion, from an
 * injected converter or from the dispatch. The second builds the front matter, guesses type and
 * language, stages the pictures and moves the texts into the preview; it can also be entered
 * directly with a finished conversion. A failed staging becomes a warning, while a failed
 * conversion or rendering ends the import.
 */
#include "convert/import/import_conversion.hpp"

#include "convert/dispatch/dispatch.hpp"
#include "convert/layer0/layer0.hpp"
#include "convert/staging/import_staging.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

auto logger() { return log::get("ostrel_lib::commands::convert"); }

// The debug form of an optional text: Some("x") or None.
std::string debug_form(const std::optional<std::string>& value)
{
    return value ? str_cat("Some(\"", *value, "\")") : std::string("None");
}

bool has_memory(const DocumentMemoryBlock& block)
{
    return block.document_type || block.language || block.tone || block.focus || !block.constraints.empty();
}

} // namespace

Result<ImportPreview> run_import_conversion(const ImportConversionInput& input)
{
    ConversionResult result = OSTREL_TRY(input.converter ? input.converter(input.source, input.cancel)
                                                         : convert_file_to_markdown(input.source, input.cancel));
    return finish_import_conversion(input, std::move(result));
}

Result<ImportPreview> finish_import_conversion(const ImportConversionInput& input, ConversionResult result)
{
    DocumentFrontmatter frontmatter = new_imported_frontmatter(result.title);
    const std::string source_name = std::filesystem::path(result.source_path).filename().native();
    // A POSIX file name may hold bytes that are not UTF-8; such a name leaves `source_file` unset,
    // and the type guess below then gets an empty name.
    if (!source_name.empty() && utf8::is_valid(source_name))
        frontmatter.source_file = source_name;
    frontmatter.converted = now_utc();

    DocumentMemoryBlock memory = bootstrap_layer0_memory(result.markdown, frontmatter.source_file.value_or(""));
    // Markdown of white space alone gives an empty block, and `ostrel` is then not assigned.
    if (has_memory(memory)) {
        logger()->info("[Import] Layer 0 bootstrap: type={} lang={}", debug_form(memory.document_type),
                       debug_form(memory.language));
        frontmatter.ostrel = std::move(memory);
    }
    std::string rendered = OSTREL_TRY(render_frontmatter_block(frontmatter));

    // Stays empty both for a document without pictures and after a failed staging; only the second
    // adds a warning.
    std::optional<std::string> import_id;
    if (!result.images.empty()) {
        auto staged = stage_import_assets(input.app_data_dir, result.images, input.keep_ids);
        if (staged) {
            import_id = *staged;
        } else {
            logger()->warn("[Import] asset staging failed: {}", staged.error().message());
            result.warnings.push_back(
                str_cat(result.images.size(), " image(s) could not be prepared for saving and will be missing"));
        }
    }

    // The moves come last because the front matter, the guess and the staging all read `result`
    // before this point.
    ImportPreview preview;
    preview.title = std::move(result.title);
    preview.content = std::move(result.markdown);
    preview.frontmatter = std::move(rendered);
    preview.source_format = std::move(result.source_format);
    preview.source_path = std::move(result.source_path);
    preview.warnings = std::move(result.warnings);
    // Taken from the same object that was rendered above, so preview and block belong to one
    // document.
    preview.document_id = frontmatter.id;
    preview.suggested_target_path = input.suggested_target_path;
    preview.import_id = std::move(import_id);
    return preview;
}

} // namespace ostrel::convert
