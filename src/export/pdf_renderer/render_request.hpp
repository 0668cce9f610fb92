#pragma once

// What one PDF render is given: the Markdown and its parse, the style, the fonts, the pictures it
// may load and its deadline. A record of its own: the program, which reaches the renderer only
// through its module (pdf_renderer_module.hpp), builds it without the renderer's header.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "export/pdf_renderer/pdf_style.hpp"
#include "markdown/markdown_document.hpp"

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

// What a render made: the PDF's bytes and the sentences the user is told beside the file
// (characters drawn as boxes), none when everything was drawn.
struct RenderedPdf {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> warnings;
};

} // namespace ostrel::pdf
