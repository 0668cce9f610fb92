/*
 * Builds the compiled-in fonts into two tables on first use: the faces grouped by family, and one
 * row per ExportFont value that views its group. Lookups by enum value or by font key return
 * references to those rows, and a row then finds a face by suffix or makes its file name.
 * Everything handed out points into function-local statics, so callers may keep it without copying
 * the font bytes.
 */
#include "export/export_fonts.hpp"

#include <array>

#include "bundled/export_fonts.hpp"
#include "util/str_cat.hpp"

namespace ostrel::exporting {
namespace {

// Owns the face arrays that the family rows only view. Each length must match the faces listed for
// it: a longer array would end in a face with an empty suffix and no bytes. The HTML export
// dereferences the regular and bold faces of the families it embeds without a null check, so those
// two must stay.
struct FontTable {
    std::array<ExportFontFace, 2> lexend;
    std::array<ExportFontFace, 2> atkinson;
    std::array<ExportFontFace, 2> open_dyslexic;
    std::array<ExportFontFace, 3> liberation_sans;
    std::array<ExportFontFace, 2> liberation_mono;
};

const FontTable& font_table()
{
    static const FontTable table = [] {
        FontTable built{
            .lexend = {{{kRegularSuffix, bundled::lexend_regular_ttf()}, {kBoldSuffix, bundled::lexend_bold_ttf()}}},
            .atkinson = {{{kRegularSuffix, bundled::atkinson_regular_ttf()},
                          {kBoldSuffix, bundled::atkinson_bold_ttf()}}},
            .open_dyslexic = {{{kRegularSuffix, bundled::opendyslexic_regular_otf()},
                               {kBoldSuffix, bundled::opendyslexic_bold_otf()}}},
            .liberation_sans = {{{kRegularSuffix, bundled::liberationsans_regular_ttf()},
                                 {kBoldSuffix, bundled::liberationsans_bold_ttf()},
                                 {kItalicSuffix, bundled::liberationsans_italic_ttf()}}},
            .liberation_mono = {{{kRegularSuffix, bundled::liberationmono_regular_ttf()},
                                 {kBoldSuffix, bundled::liberationmono_bold_ttf()}}},
        };
        return built;
    }();
    return table;
}

// The rows stand in the order of ExportFont, because export_font_family uses the enum value as the
// index. Their spans refer to the static in font_table, which is why that table is bound by
// reference here and not copied into the lambda.
const std::array<ExportFontFamily, 5>& families()
{
    static const std::array<ExportFontFamily, 5> rows = [] {
        const FontTable& table = font_table();
        return std::array<ExportFontFamily, 5>{{
            {ExportFont::Lexend, "Lexend", "ttf", table.lexend},
            {ExportFont::Atkinson, "Atkinson", "ttf", table.atkinson},
            {ExportFont::OpenDyslexic, "OpenDyslexic", "otf", table.open_dyslexic},
            {ExportFont::LiberationSans, "LiberationSans", "ttf", table.liberation_sans},
            {ExportFont::LiberationMono, "LiberationMono", "ttf", table.liberation_mono},
        }};
    }();
    return rows;
}

} // namespace

std::string ExportFontFamily::file_name(const ExportFontFace& face) const
{
    return str_cat(name, face.suffix, ".", extension);
}

const ExportFontFace* ExportFontFamily::face(std::string_view suffix) const
{
    for (const ExportFontFace& candidate : faces)
        if (candidate.suffix == suffix)
            return &candidate;
    return nullptr;
}

const ExportFontFamily& export_font_family(ExportFont font)
{
    return families()[static_cast<std::size_t>(font)];
}

const ExportFontFamily& resolve_export_font(const std::optional<std::string>& font_family)
{
    // An empty optional compares unequal to any string, so a missing key falls through to the last
    // return, as does "Lexend" with a capital.
    if (font_family == "lexend")
        return export_font_family(ExportFont::Lexend);
    if (font_family == "atkinson")
        return export_font_family(ExportFont::Atkinson);
    if (font_family == "opendyslexic")
        return export_font_family(ExportFont::OpenDyslexic);
    return export_font_family(ExportFont::LiberationSans);
}

std::span<const ExportFontLicence> export_font_licences()
{
    // Static because the returned span only views the array.
    static const std::array<ExportFontLicence, 4> licences = {{
        {"Liberation Sans", bundled::liberationsans_license_txt()},
        {"OpenDyslexic", bundled::opendyslexic_license_txt()},
        {"Lexend Deca", bundled::lexend_license_txt()},
        {"Atkinson Hyperlegible", bundled::atkinson_license_txt()},
    }};
    return licences;
}

} // namespace ostrel::exporting
