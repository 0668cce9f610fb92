#include "export/export_markdown_to_pdf.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "bundled/export_style.hpp"
#include "export/export_font_files.hpp"
#include "export/export_fonts.hpp"
#include "export/pdf_renderer_loader.hpp"
#include "export/pdf_xref.hpp"
#include "export/prepare_pdf_markdown.hpp"
#include "markdown/markdown.hpp"
#include "platform/private_temp_folder.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/str_cat.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::exporting {

namespace {

auto logger() { return log::get("ostrel_lib::commands::export"); }

// The picture folder of one export, removed with its files when the export ends, on every path.
class PictureFolder {
public:
    static Result<PictureFolder> create()
    {
        auto base = platform::private_temp_folder();
        if (!base) {
            logger()->warn("export temp dir could not be created: {}", base.error().message());
            return fail("Export temp dir could not be created");
        }
        std::string name = (*base / "ostrel-export-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            logger()->warn("export temp dir could not be created: {}", os_error_text(errno));
            return fail("Export temp dir could not be created");
        }
        return PictureFolder(name);
    }

    PictureFolder(PictureFolder&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    ~PictureFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit PictureFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

Result<void> write_picture(const std::filesystem::path& path, std::string_view bytes)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        return fail(os_error(errno));
    return write_all(fd.get(), bytes);
}

// The built-in style through the renderer's reader, once per process; a failure is kept too.
Result<pdf::PdfStyle> built_in_style(pdf::PdfRendererModule& renderer)
{
    static std::once_flag once;
    static Result<pdf::PdfStyle> style = fail("PDF style config error: not read");
    std::call_once(once, [&] {
        auto read = renderer.read_style(bundled::export_style_toml());
        style = read ? std::move(read) : fail("PDF style config error: ", read.error().message());
    });
    return style;
}

// A PDF string holds at most 32,767 bytes, a limit of the format that readers keep to. The title
// goes into the document information as one: its ASCII text as it is, any other as UTF-16 after a
// byte-order mark, two bytes a unit.
constexpr std::size_t kPdfStringBytes = 32'767;

// The longest beginning of `title` (valid UTF-8) that a PDF string holds, cut between characters.
std::string_view title_a_pdf_holds(std::string_view title)
{
    const bool ascii = std::all_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return title.substr(0, std::min(title.size(), kPdfStringBytes));
    std::size_t bytes = 2; // the byte-order mark
    std::size_t at = 0;
    while (at < title.size()) {
        const auto lead = static_cast<unsigned char>(title[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        const std::size_t units = length == 4 ? 2 : 1;
        if (bytes + 2 * units > kPdfStringBytes)
            break;
        bytes += 2 * units;
        at += length;
    }
    return title.substr(0, at);
}

} // namespace

Result<pdf::RenderedPdf> export_markdown_to_pdf(ExportRequest request)
{
    const auto started = std::chrono::steady_clock::now();
    // 1. Pictures.
    std::vector<PreparedImage> pictures = OSTREL_TRY(validate_export_images(std::move(request.images)));

    // 2. Their files, in a folder of this export alone.
    std::optional<PictureFolder> folder;
    std::vector<PicturePath> picture_paths;
    if (!pictures.empty()) {
        folder.emplace(OSTREL_TRY(PictureFolder::create()));
        for (const auto& picture : pictures) {
            const auto path = folder->path() / (picture.id + "." + picture.extension);
            if (auto written = write_picture(path, picture.bytes); !written) {
                logger()->warn("export image could not be written: {}", written.error().message());
                return fail("Export image could not be written");
            }
            picture_paths.push_back(PicturePath{picture.id, path.string()});
        }
        // The renderer reads the files: the decoded bytes need not be held while it works.
        pictures = {};
    }

    // 3. Fonts.
    const ExportFontFamily& family = resolve_export_font(request.font_family);
    auto private_folder = platform::private_temp_folder();
    if (!private_folder)
        return fail("Font dir error: ", private_folder.error().message());
    const auto fonts_folder = *private_folder / kExportFontsFolder;
    const auto regular_font = OSTREL_TRY(install_export_font_files(fonts_folder, family));
    const auto code_font =
        OSTREL_TRY(install_export_font_files(fonts_folder, export_font_family(ExportFont::LiberationMono)));

    // 4. Style, from the renderer's module.
    auto renderer = load_pdf_renderer();
    if (!renderer)
        return fail("PDF generation failed: ", renderer.error().message());
    pdf::PdfStyle style = OSTREL_TRY(built_in_style(**renderer));
    // A title longer than the document information holds is cut, there and on the first page:
    // laid out whole, a title of megabytes took minutes and gigabytes for a heading nobody reads.
    std::optional<std::string> title_warning;
    if (const std::string_view held = title_a_pdf_holds(request.title); held.size() < request.title.size()) {
        const auto characters = std::count_if(held.begin(), held.end(), [](char c) { return (c & 0xc0) != 0x80; });
        title_warning = str_cat("The title is longer than a PDF can hold as its title; it was cut to its first ", characters,
                                " characters, on the first page too.");
        request.title.resize(held.size());
    }
    style.title = request.title;

    // 5. Markdown.
    const std::string markdown =
        prepare_pdf_markdown(request.content, request.title, request.include_metadata, picture_paths);

    // 6. Render, loading only this export's pictures.
    const markdown::Document document = markdown::parse(markdown, markdown::ParseOptions::all_extensions());
    std::vector<std::string> allowed;
    for (const auto& picture : picture_paths)
        allowed.push_back(picture.path);
    pdf::RenderRequest render_request{markdown, &document, &style, regular_font, code_font, allowed};
    render_request.deadline = started + kPdfExportTimeLimit;
    render_request.time_limit_seconds = static_cast<int>(kPdfExportTimeLimit.count());
    auto rendered = (*renderer)->render(render_request);
    if (!rendered)
        return fail("PDF generation failed: ", rendered.error().message());

    // 7. The pictures go.
    folder.reset();

    // 8 and 9.
    rendered->bytes = append_xref_section(std::move(rendered->bytes));
    if (title_warning)
        rendered->warnings.insert(rendered->warnings.begin(), std::move(*title_warning));
    return std::move(*rendered);
}

} // namespace ostrel::exporting
