#pragma once

// Pictures an HTML file carries in itself, as "data:" addresses (what a page saved whole or a
// program's HTML export writes). Their bytes are decoded and offered to the document's image
// collector like any other converter's pictures, with the same limits and refusals; left as an
// address, the Markdown would hold a long link of base64 that the editor shows as text.

#include <string_view>

#include "convert/assets/image_assets.hpp"

namespace ostrel::convert {

// Whether `src` is a "data:" address (after leading blanks, in any case).
bool is_data_address(std::string_view src);

// Offers the bytes of a "data:" address (base64, or percent-encoded without ";base64") to the
// collector. A payload longer than the per-picture limit is refused as too large without being
// decoded; one that does not decode counts as unreadable.
ImagePlacement stage_inline_picture(ImageCollector& collector, std::string_view src);

} // namespace ostrel::convert
