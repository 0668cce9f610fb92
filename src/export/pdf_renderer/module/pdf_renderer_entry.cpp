// The PDF renderer module's one entry point: the program opens ostrel-pdf-export.so at its first PDF
// export and asks it for the renderer below.

#include "export/pdf_renderer/pdf_renderer_module.hpp"
#include "export/pdf_renderer/pdf_style.hpp"
#include "export/pdf_renderer/render_pdf.hpp"

namespace ostrel::pdf {
namespace {

class PangoCairoRenderer final : public PdfRendererModule {
public:
    Result<PdfStyle> read_style(std::string_view toml_text) override { return read_pdf_style(toml_text); }

    Result<RenderedPdf> render(const RenderRequest& request) override { return render_pdf(request); }
};

} // namespace
} // namespace ostrel::pdf

extern "C" __attribute__((visibility("default"))) ostrel::pdf::PdfRendererModule* ostrel_pdf_renderer()
{
    static ostrel::pdf::PangoCairoRenderer renderer;
    return &renderer;
}
