#pragma once

// Drawing a line whose right-to-left runs keep their words in the PDF's text layer. Pango hands
// Cairo a right-to-left run's glyphs with its clusters backwards (its characters in reading order),
// so Cairo writes the glyphs right to left; a reader that rebuilds the text from the glyphs'
// places then cuts Arabic words after each letter that does not join the next ("هذ ه" for "هذه").
// Written left to right as they stand on the page, each glyph still carrying the characters of its
// cluster, the run reads back word for word, as copying and searching need.

#include <cairo.h>
#include <pango/pango.h>

namespace ostrel::pdf {

// Draws `line` with its left edge at `x` and its baseline at `baseline`, as
// pango_cairo_show_layout_line does: the line's decorations (backgrounds, underlines) and its
// left-to-right runs by Pango, its right-to-left runs' glyphs in the order they stand on the page.
void draw_layout_line(cairo_t* cairo, PangoLayoutLine* line, double x, double baseline);

// Every line of `layout`, its top left corner at Cairo's current point, as pango_cairo_show_layout.
void draw_layout(cairo_t* cairo, PangoLayout* layout);

} // namespace ostrel::pdf
