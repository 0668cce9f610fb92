#pragma once

// Markdown to PDF: lays the parsed document out on A4 (or the style's page) with the fonts of one
// family, code in the code face and characters the family lacks in a system font that has them
// (font_family.hpp), and writes the PDF to memory with Cairo, which subsets and embeds the fonts.
// It reads only the font files and the allowed pictures: nothing else is loaded.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/pdf_renderer/pdf_style.hpp"
#include "markdown/markdown_document.hpp"
#include "util/result.hpp"

namespace ostrel::pdf {

struct RenderRequest {
    // The Markdown text and its parse (markdown::parse with every extension).
    std::string_view source;
    const markdown::Document* document = nullptr;
    const PdfStyle* style = nullptr;
    // The family's regular face; its "-Bold" and "-Italic" siblings are taken when they exist.
    std::filesystem::path regular_font;
    // The code face's regular file; its "-Bold" sibling is taken when it exists.
    std::filesystem::path code_font;
    // The picture files this export may load, as image destinations name them. Any other image
    // shows its description.
    std::vector<std::string> allowed_pictures;
    // The render stops with an error when it is still running at this moment.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // How the error names the time limit, in seconds.
    int time_limit_seconds = 0;
};

// The bytes of the PDF, its metadata title `style.title`. Fails with the reason: a font that does
// not load, a picture over the pixel limits or damaged (named by its file), characters that no
// installed font has (named: the document is never written with boxes in their place), the
// deadline passed, or Cairo's error. Renders with the same font family wait for each other.
Result<std::vector<std::uint8_t>> render_pdf(const RenderRequest& request);

} // namespace ostrel::pdf
