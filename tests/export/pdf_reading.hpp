#pragma once

// What a test sees of a PDF, read back with poppler-glib: the metadata title, each page's text
// and how far right it reaches, the fonts with their embedding, and the pictures drawn on each page.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testing {

struct PdfFont {
    std::string name; // as the file names it, "ABCDEF+LiberationSans-Bold" for a subset
    bool embedded = false;
    bool subset = false;
};

struct PdfPicture {
    int page = 0;
    double width = 0; // the area it covers on the page, in points
    double height = 0;
};

struct ReadPdf {
    bool valid = false;
    std::string error;
    std::string title;
    std::vector<std::string> pages; // the text of each page
    std::vector<PdfFont> fonts;
    std::vector<PdfPicture> pictures;
    // The rightmost edge of any printed character on any page, and the widest page, in points.
    double text_right = 0;
    double page_width = 0;

    std::string all_text() const;
};

ReadPdf read_pdf(const std::vector<std::uint8_t>& bytes);

// The faces a test lays out beside each other under the names the exports use, copied from the
// machine's font packages: "<dir>/<family>.<ext>", "-Bold" and, where the family has one, "-Italic",
// and Liberation Mono's regular and bold faces as the code face.
struct FontFixture {
    std::filesystem::path regular;
    std::string bold_name;   // PostScript name of the bold face
    std::string italic_name; // empty when the family has none
    std::string regular_name;
    // The code face beside them: "<dir>/LiberationMono.ttf" and "-Bold".
    std::filesystem::path code;
    std::string code_name;
};
FontFixture liberation_sans_fixture(const std::filesystem::path& folder);
FontFixture opendyslexic_fixture(const std::filesystem::path& folder);

// A font name without its subset tag ("ABCDEF+").
std::string without_subset_tag(const std::string& name);

// The bytes of a PNG of `width` x `height` pixels, each row a gradient, with alpha when asked.
std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, bool alpha = false);
// Only the signature, the header chunk and the end chunk of a PNG: a picture that announces its
// size and holds no pixels.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height);
// A baseline JPEG of `width` x `height` pixels.
std::vector<std::uint8_t> make_jpeg(std::uint32_t width, std::uint32_t height);

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

} // namespace ostrel::testing
