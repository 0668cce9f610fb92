#pragma once

// The PDF export: the page's Markdown, title, metadata switch, font key and pictures in, the bytes
// of a PDF file out. In this order:
//   1. the pictures are checked (validate_export_images);
//   2. with pictures, a picture folder "ostrel-export-XXXXXX" is made (mkdtemp) in the user's
//      private temporary folder and each picture written there as id + "." + extension;
//   3. the family's faces and the code face are put in the fonts folder (export_font_files.hpp);
//   4. the built-in page style is read, once per process: its configuration, or its failure, is
//      kept until the process ends; each export sets the metadata title on its own copy, cut to
//      the 32,767 bytes a PDF string holds (and so on the first page too), with a warning;
//   5. the Markdown is prepared (prepare_pdf_markdown);
//   6. the renderer lays it out (the module ostrel-pdf-export.so, opened at the first export),
//      with a deadline kPdfExportTimeLimit after the export began;
//   7. the picture folder is removed, whatever the outcome (a failed removal is ignored);
//   8. the cross-reference data is completed (append_xref_section);
//   9. the bytes are handed back, with the warnings of the title's cut and of the render
//      (characters no installed font has, drawn as boxes: the PDF is complete all the same).
// Failures, as the page sees them:
//   a picture's check                      the texts of validate_export_images
//   the picture folder cannot be made      "Export temp dir could not be created"
//   a picture cannot be written            "Export image could not be written"
//   the fonts folder cannot be made        "Font dir error: <cause>"
//   a font file cannot be put in place     "Font write error: <cause>"
//   the built-in style does not read       "PDF style config error: <cause>"
//   the renderer fails (or does not load)  "PDF generation failed: <cause>", the time limit among
//                                          the causes
// The first two also log a warning with the cause (target "ostrel_lib::commands::export"); nothing
// else is logged. Files of a failed export remain only in the fonts folder.
//
// Renders that share a font family wait for each other (the renderer's font maps are not safe to
// share between threads); everything else may run on several threads at once.

#include <chrono>
#include <cstdint>
#include <vector>

#include "export/export_request.hpp"
#include "export/pdf_renderer/render_request.hpp"
#include "util/result.hpp"

namespace ostrel::exporting {

// The longest a PDF export may take: far above what any real document needs (a hundred pages lay
// out in well under a second), so that only a pathological one is stopped.
inline constexpr std::chrono::seconds kPdfExportTimeLimit{120};

Result<pdf::RenderedPdf> export_markdown_to_pdf(ExportRequest request);

} // namespace ostrel::exporting
