#pragma once

// The fonts compiled into the program for the exports: the regular and bold faces of Lexend Deca,
// Atkinson Hyperlegible and OpenDyslexic, the regular, bold and italic faces of Liberation Sans,
// and the regular and bold faces of Liberation Mono, the PDF export's code face, with each
// family's licence text (Liberation Sans's covers Liberation Mono: one package, one licence). The
// PDF export writes a family's faces as files named after the family; the HTML export embeds the
// regular and bold faces of the first three.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::exporting {

enum class ExportFont { Lexend, Atkinson, OpenDyslexic, LiberationSans, LiberationMono };

// One face of a family: its file-name suffix ("" for the regular face, "-Bold", "-Italic") and
// the font file's bytes, which live as long as the program.
struct ExportFontFace {
    std::string_view suffix;
    std::string_view bytes;
};

// One row of the font table. The faces are in file order, the regular face first.
struct ExportFontFamily {
    ExportFont font = ExportFont::LiberationSans;
    std::string_view name;      // "Lexend", "Atkinson", "OpenDyslexic", "LiberationSans", "LiberationMono"
    std::string_view extension; // "ttf" or "otf" (OpenType with CFF outlines)
    std::span<const ExportFontFace> faces;

    // name + suffix + "." + extension: "Lexend-Bold.ttf", "LiberationSans.ttf".
    std::string file_name(const ExportFontFace& face) const;
    // The face with `suffix`; null when the family has none (only Liberation Sans has "-Italic").
    const ExportFontFace* face(std::string_view suffix) const;
};

inline constexpr std::string_view kRegularSuffix = "";
inline constexpr std::string_view kBoldSuffix = "-Bold";
inline constexpr std::string_view kItalicSuffix = "-Italic";

const ExportFontFamily& export_font_family(ExportFont font);

// The family a `fontFamily` key selects, compared exactly: "lexend", "atkinson" and
// "opendyslexic" their own; anything else, no key included, Liberation Sans. Never the code face.
const ExportFontFamily& resolve_export_font(const std::optional<std::string>& font_family);

// The licence of one family's compiled-in faces, as shipped with the font.
struct ExportFontLicence {
    std::string_view family; // "Liberation Sans", "OpenDyslexic", "Lexend Deca", "Atkinson Hyperlegible"
    std::string_view text;
};

std::span<const ExportFontLicence> export_font_licences();

} // namespace ostrel::exporting
