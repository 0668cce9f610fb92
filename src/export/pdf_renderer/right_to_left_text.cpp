#include "export/pdf_renderer/right_to_left_text.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::pdf {

namespace {

constexpr double kPangoScale = PANGO_SCALE;

bool right_to_left(const PangoGlyphItem* run) { return run->item->analysis.level % 2 == 1; }

// The colour and rise the run's attributes give it, over what Cairo holds.
void apply_run_attributes(cairo_t* cairo, const PangoGlyphItem* run, double& rise)
{
    for (GSList* item = run->item->analysis.extra_attrs; item != nullptr; item = item->next) {
        const auto* attribute = static_cast<const PangoAttribute*>(item->data);
        if (attribute->klass->type == PANGO_ATTR_FOREGROUND) {
            const PangoColor& colour = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
            cairo_set_source_rgb(cairo, colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
        } else if (attribute->klass->type == PANGO_ATTR_RISE) {
            rise = reinterpret_cast<const PangoAttrInt*>(attribute)->value / kPangoScale;
        }
    }
}

// The characters of [from, to), each as its UTF-8 bytes.
std::vector<std::string_view> characters_of(const char* from, const char* to)
{
    std::vector<std::string_view> characters;
    for (const char* at = from; at < to; at = g_utf8_next_char(at))
        characters.emplace_back(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
    return characters;
}

// The run's glyphs from left to right at `x`, each cluster with its characters.
void draw_run_left_to_right(cairo_t* cairo, const char* text, const PangoGlyphItem* run, double x, double baseline)
{
    const PangoGlyphString* glyphs = run->glyphs;
    const int length = run->item->length;
    const char* run_text = text + run->item->offset;
    // Where each cluster's characters end: at the next cluster's start in the text.
    std::vector<int> starts(glyphs->log_clusters, glyphs->log_clusters + glyphs->num_glyphs);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const auto end_of = [&](int start) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), start);
        return next == starts.end() ? length : *next;
    };

    std::vector<cairo_glyph_t> drawn;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
    double pen = x;
    for (int glyph_idx = 0; glyph_idx < glyphs->num_glyphs;) {
        const int start = glyphs->log_clusters[glyph_idx];
        cairo_text_cluster_t cluster{0, 0};
        for (; glyph_idx < glyphs->num_glyphs && glyphs->log_clusters[glyph_idx] == start; ++glyph_idx) {
            const PangoGlyphInfo& info = glyphs->glyphs[glyph_idx];
            if (info.glyph != PANGO_GLYPH_EMPTY && (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
                drawn.push_back({info.glyph, pen + info.geometry.x_offset / kPangoScale,
                                 baseline + info.geometry.y_offset / kPangoScale});
                ++cluster.num_glyphs;
            }
            pen += info.geometry.width / kPangoScale;
        }
        if (start < 0 || start >= length) {
            if (cluster.num_glyphs > 0)
                clusters.push_back(cluster);
            continue;
        }
        const int end = end_of(start);
        std::vector<std::string_view> characters = characters_of(run_text + start, run_text + end);
        if (cluster.num_glyphs == static_cast<int>(characters.size())) {
            // As many glyphs as characters (a letter and its marks): each glyph its own character,
            // so that no reader needs the cluster's text spread over several glyphs.
            for (const auto character : characters) {
                utf8.append(character);
                clusters.push_back({static_cast<int>(character.size()), 1});
            }
        } else {
            // One glyph that stands for several characters (a ligature such as lam-alef) is mapped
            // to them in the order they stand on the page, as every glyph of the run is: a reader
            // puts the run's characters back in reading order as a whole.
            if (cluster.num_glyphs == 1)
                std::reverse(characters.begin(), characters.end());
            for (const auto character : characters)
                utf8.append(character);
            cluster.num_bytes = end - start;
            clusters.push_back(cluster);
        }
    }
    if (drawn.empty())
        return;
    cairo_save(cairo);
    double rise = 0;
    apply_run_attributes(cairo, run, rise);
    if (rise != 0)
        for (auto& glyph : drawn)
            glyph.y -= rise;
    cairo_set_scaled_font(cairo, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
    cairo_show_text_glyphs(cairo, utf8.data(), static_cast<int>(utf8.size()), drawn.data(),
                           static_cast<int>(drawn.size()), clusters.data(), static_cast<int>(clusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
    cairo_restore(cairo);
}

} // namespace

void draw_layout_line(cairo_t* cairo, PangoLayoutLine* line, double x, double baseline)
{
    // Pango draws the line with the right-to-left runs' glyphs set empty (their places and the
    // line's decorations stay), then those runs are drawn here.
    struct Hidden {
        PangoGlyphItem* run;
        std::vector<PangoGlyph> glyphs;
        double x;
    };
    std::vector<Hidden> hidden;
    double run_x = x;
    for (GSList* item = line->runs; item != nullptr; item = item->next) {
        auto* run = static_cast<PangoGlyphItem*>(item->data);
        if (right_to_left(run)) {
            Hidden kept{run, {}, run_x};
            for (int glyph_idx = 0; glyph_idx < run->glyphs->num_glyphs; ++glyph_idx) {
                kept.glyphs.push_back(run->glyphs->glyphs[glyph_idx].glyph);
                run->glyphs->glyphs[glyph_idx].glyph = PANGO_GLYPH_EMPTY;
            }
            hidden.push_back(std::move(kept));
        }
        run_x += pango_glyph_string_get_width(run->glyphs) / kPangoScale;
    }
    cairo_move_to(cairo, x, baseline);
    pango_cairo_show_layout_line(cairo, line);
    const char* text = pango_layout_get_text(line->layout);
    for (auto& kept : hidden) {
        for (int glyph_idx = 0; glyph_idx < kept.run->glyphs->num_glyphs; ++glyph_idx)
            kept.run->glyphs->glyphs[glyph_idx].glyph = kept.glyphs[static_cast<std::size_t>(glyph_idx)];
        draw_run_left_to_right(cairo, text, kept.run, kept.x, baseline);
    }
}

void draw_layout(cairo_t* cairo, PangoLayout* layout)
{
    double origin_x = 0;
    double origin_y = 0;
    cairo_get_current_point(cairo, &origin_x, &origin_y);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        draw_layout_line(cairo, pango_layout_iter_get_line_readonly(iter), origin_x + logical.x / kPangoScale,
                         origin_y + pango_layout_iter_get_baseline(iter) / kPangoScale);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

} // namespace ostrel::pdf
