#pragma once

// Markdown to PDF: lays the parsed document out on A4 (or the style's page) with the fonts of one
// family, code in the code face and characters the family lacks in a system font that has them
// (font_family.hpp), and writes the PDF to memory with Cairo, which subsets and embeds the fonts.
// It reads only the font files and the allowed pictures: nothing else is loaded.

#include <cstdint>
#include <vector>

#include "export/pdf_renderer/render_request.hpp"
#include "util/result.hpp"

namespace ostrel::pdf {

// The PDF, its metadata title `style.title`. A character that no installed font has is drawn as a
// box and named in the warnings; the PDF is complete all the same. Fails with the reason: a font
// that does not load, a picture over the pixel limits or damaged (named by its file), the deadline
// passed, or Cairo's error. Renders with the same font family wait for each other.
Result<RenderedPdf> render_pdf(const RenderRequest& request);

} // namespace ostrel::pdf
