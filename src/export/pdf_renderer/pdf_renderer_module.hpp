#pragma once

// The PDF renderer as the program sees it: the module ostrel-pdf-export.so, which brings Pango, Cairo,
// HarfBuzz, fontconfig, libpng, libjpeg and toml++ with it and is opened at the first PDF export
// (see shell/program_module.hpp), so that a launch that exports nothing loads none of them. The
// module uses nothing of the program's code but its headers. The program reads the records it hands
// the module (the style, the render request), never the renderer's own header (render_pdf.hpp).

#include <cstdint>
#include <string_view>
#include <vector>

#include "export/pdf_renderer/pdf_style.hpp"
#include "export/pdf_renderer/render_request.hpp"
#include "util/result.hpp"

namespace ostrel::pdf {

class PdfRendererModule {
public:
    virtual ~PdfRendererModule() = default;
    // read_pdf_style (pdf_style.hpp).
    virtual Result<PdfStyle> read_style(std::string_view toml_text) = 0;
    // render_pdf (render_pdf.hpp).
    virtual Result<RenderedPdf> render(const RenderRequest& request) = 0;
};

inline constexpr const char* kPdfRendererEntry = "ostrel_pdf_renderer";

} // namespace ostrel::pdf
