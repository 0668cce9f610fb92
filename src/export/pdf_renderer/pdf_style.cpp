/*
 * Turns TOML text into a PdfStyle that begins with defaults, each replaced only when its key is
 * present and passes its checks. Small readers test one value's type and range and name the key in
 * their failure; the first failure ends the reading, so no half-read style comes back. The page
 * comes first, since the margins are checked against its final size, and the default font size
 * comes before the paragraph size that takes it over.
 */
#include "export/pdf_renderer/pdf_style.hpp"

#include <toml++/toml.h>

#include <optional>
#include <sstream>

namespace ostrel::pdf {

namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// Sizes are upright, width below height, which the landscape swap relies on.
struct PageSize {
    std::string_view name;
    double width_mm;
    double height_mm;
};

constexpr PageSize kPageSizes[] = {
    {"a3", 297.0, 420.0}, {"a4", 210.0, 297.0}, {"a5", 148.0, 210.0},
    {"letter", 215.9, 279.4}, {"legal", 215.9, 355.6},
};

// A number of the style: absent keeps `into`; present, it must be a positive number.
Result<void> read_positive(const toml::node_view<const toml::node>& node, std::string_view key, double& into)
{
    // A missing key, or one in a missing table, gives an empty view.
    if (!node)
        return ok();
    auto value = node.value<double>();
    if (!value || !node.is_number())
        return fail(key, ": expected a number");
    // TOML allows nan and inf: nan fails every comparison, so the negated test refuses it, while x
    // <= 0.0 would let it through; inf exceeds 1000.
    if (!(*value > 0.0) || *value > 1000.0)
        return fail(key, ": expected a positive number of at most 1000");
    into = *value;
    return ok();
}

Result<void> read_margin(const toml::node_view<const toml::node>& node, std::string_view key, double& into)
{
    if (!node)
        return ok();
    auto value = node.value<double>();
    if (!value || !node.is_number())
        return fail(key, ": expected a number");
    // Unlike a font size, a margin may be 0; the negated test again refuses nan.
    if (!(*value >= 0.0) || *value > 200.0)
        return fail(key, ": expected a number from 0 to 200");
    into = *value;
    return ok();
}

// Three results: an empty optional for a missing key, the text itself, or a failure when the value
// is of another type.
Result<std::optional<std::string>> read_text(const toml::node_view<const toml::node>& node, std::string_view key)
{
    if (!node)
        return std::optional<std::string>{};
    auto value = node.value<std::string>();
    if (!value || !node.is_string())
        return fail(key, ": expected a text");
    return value;
}

// A heading the style leaves out arrives as an empty view: each key reads as missing and the
// heading keeps what read_parsed put there.
Result<void> read_heading(const toml::node_view<const toml::node>& table, int level, HeadingStyle& into)
{
    const std::string prefix = str_cat("headings.h", level, ".");
    OSTREL_TRY_VOID(read_positive(table["font_size_pt"], prefix + "font_size_pt", into.font_size_pt));
    if (auto weight = OSTREL_TRY(read_text(table["font_weight"], prefix + "font_weight"))) {
        if (*weight == "bold")
            into.bold = true;
        else if (*weight == "normal")
            into.bold = false;
        else
            return fail(prefix, "font_weight: expected \"bold\" or \"normal\", not \"", *weight, "\"");
    }
    if (auto align = OSTREL_TRY(read_text(table["text_align"], prefix + "text_align"))) {
        if (*align == "left")
            into.align = TextAlign::Left;
        else if (*align == "center")
            into.align = TextAlign::Center;
        else if (*align == "right")
            into.align = TextAlign::Right;
        else if (*align == "justify")
            into.align = TextAlign::Justify;
        else
            return fail(prefix, "text_align: expected \"left\", \"center\", \"right\" or \"justify\", not \"", *align,
                        "\"");
    }
    return ok();
}

Result<PdfStyle> read_parsed(const toml::table& root)
{
    PdfStyle style;
    // Set before the headings are read, since HeadingStyle alone would give every level 11 points.
    constexpr double heading_sizes[6] = {16.0, 14.0, 12.0, 11.0, 11.0, 11.0};
    for (int level = 0; level < 6; ++level)
        style.headings[level].font_size_pt = heading_sizes[level];

    const toml::node_view<const toml::node> view(root);
    const auto page = view["page"];
    double width_mm = 210.0;
    double height_mm = 297.0;
    if (auto size = OSTREL_TRY(read_text(page["size"], "page.size"))) {
        const PageSize* found = nullptr;
        // Names match exactly, so "A4" is refused as unknown.
        for (const auto& known : kPageSizes)
            if (known.name == *size)
                found = &known;
        if (found == nullptr)
            return fail("page.size: unknown page size \"", *size, "\"");
        width_mm = found->width_mm;
        height_mm = found->height_mm;
    }
    // The swap comes before the conversion to points, so landscape a4 is 841.89 wide and 595.28
    // high, and the margins are checked against that.
    if (auto orientation = OSTREL_TRY(read_text(page["orientation"], "page.orientation"))) {
        if (*orientation == "landscape")
            std::swap(width_mm, height_mm);
        else if (*orientation != "portrait")
            return fail("page.orientation: expected \"portrait\" or \"landscape\", not \"", *orientation, "\"");
    }
    style.page_width_pt = width_mm * kPointsPerMillimetre;
    style.page_height_pt = height_mm * kPointsPerMillimetre;
    const auto margins = page["margins"];
    // Without this, margins = 20 would pass unnoticed: looking up "top" in a number finds nothing
    // and the defaults would stay.
    if (margins && !margins.is_table())
        return fail("page.margins: expected a table");
    OSTREL_TRY_VOID(read_margin(margins["top"], "page.margins.top", style.margin_top_mm));
    OSTREL_TRY_VOID(read_margin(margins["right"], "page.margins.right", style.margin_right_mm));
    OSTREL_TRY_VOID(read_margin(margins["bottom"], "page.margins.bottom", style.margin_bottom_mm));
    OSTREL_TRY_VOID(read_margin(margins["left"], "page.margins.left", style.margin_left_mm));
    // Margins left out count with their defaults: on a5, 148 mm wide, left = 60 with the default
    // right of 20 makes 80, not below 74, and is refused.
    if ((style.margin_left_mm + style.margin_right_mm) * kPointsPerMillimetre >= style.page_width_pt / 2 ||
        (style.margin_top_mm + style.margin_bottom_mm) * kPointsPerMillimetre >= style.page_height_pt / 2)
        return fail("page.margins: the margins leave less than half of the page");

    OSTREL_TRY_VOID(read_positive(view["defaults"]["font_size_pt"], "defaults.font_size_pt", style.default_font_size_pt));
    // A default of 12 carries over to paragraphs unless they set their own size; code, tables,
    // captions and headings keep theirs.
    style.paragraph_font_size_pt = style.default_font_size_pt;
    OSTREL_TRY_VOID(read_positive(view["paragraph"]["font_size_pt"], "paragraph.font_size_pt", style.paragraph_font_size_pt));
    OSTREL_TRY_VOID(read_positive(view["code_block"]["font_size_pt"], "code_block.font_size_pt",
                             style.code_block_font_size_pt));
    OSTREL_TRY_VOID(read_positive(view["table"]["header"]["font_size_pt"], "table.header.font_size_pt",
                             style.table_header_font_size_pt));
    OSTREL_TRY_VOID(read_positive(view["table"]["cell"]["font_size_pt"], "table.cell.font_size_pt",
                             style.table_cell_font_size_pt));
    OSTREL_TRY_VOID(read_positive(view["image"]["caption"]["font_size_pt"], "image.caption.font_size_pt",
                             style.caption_font_size_pt));
    for (int level = 1; level <= 6; ++level)
        OSTREL_TRY_VOID(read_heading(view["headings"][str_cat("h", level)], level, style.headings[level - 1]));
    return style;
}

} // namespace

Result<PdfStyle> read_pdf_style(std::string_view toml_text)
{
    try {
        // toml::parse throws at the first syntax error; the catch turns that into a failure with
        // its line. Failures from read_parsed name a key instead.
        const toml::table root = toml::parse(toml_text);
        return read_parsed(root);
    } catch (const toml::parse_error& error) {
        std::ostringstream message;
        message << "line " << error.source().begin.line << ": " << error.description();
        return fail(message.str());
    }
}

} // namespace ostrel::pdf
