/*
 * Handles the drawings of a walked part from start to end, leaving a picture link, a comment on
 * why a picture is missing, or a placeholder. Open drawings form a stack, and properties and
 * pictures go to the innermost one. Pictures are resolved through the part's relationships and
 * cached by package path.
 */
#include "convert/docx/docx_walker.hpp"

#include "convert/office_xml/xml_reader.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kOmittedDrawing = "<!-- [image omitted] -->";

// The package path of a picture relationship's target: "/x" from the package root, anything
// else from the "word" folder. ".." is left as it stands, so it names no entry.
std::string picture_part_path(std::string_view target)
{
    std::string path(trim_white_space(target));
    // Only "%20" is decoded; other escapes stay as written. "media/a%20b.png" becomes
    // "word/media/a b.png".
    for (std::size_t at = path.find("%20"); at != std::string::npos; at = path.find("%20", at + 1))
        path.replace(at, 3, " ");
    if (!path.empty() && path[0] == '/')
        return path.substr(1);
    std::string_view rest = path;
    while (rest.starts_with("./"))
        rest.remove_prefix(2);
    return "word/" + std::string(rest);
}

} // namespace

// Remembers how many segments the paragraph has now, so that end_drawing can tell whether the
// drawing added text.
void DocxWalker::start_drawing()
{
    drawings.push_back(OpenDrawing{std::nullopt, paragraphs.empty() ? 0 : paragraphs.back().segments.size(), false});
}

void DocxWalker::on_drawing_properties(XmlReader& reader)
{
    if (drawings.empty())
        return;
    auto description = attribute_value(reader, "descr");
    if (description && trim_white_space(*description).empty())
        description.reset();
    drawings.back().description = std::move(description);
}

void DocxWalker::on_picture(XmlReader& reader)
{
    // The first picture of a drawing wins; later ones are ignored.
    if (drawings.empty() || drawings.back().has_picture)
        return;
    auto id = attribute_value(reader, "embed");
    if (!id)
        id = attribute_value(reader, "id");
    if (!id) {
        ++collector.linked; // a picture only linked to a file outside the package
        place_image(placement::Linked{});
        return;
    }
    place_image(resolve_image(*id));
}

void DocxWalker::end_drawing()
{
    if (drawings.empty())
        return;
    // Copied, because pop_back would leave a reference dangling.
    const OpenDrawing drawing = drawings.back();
    drawings.pop_back();
    const std::size_t segments = paragraphs.empty() ? 0 : paragraphs.back().segments.size();
    // If the count was 3 at the start and is 5 now, the drawing's content reached the paragraph
    // and no placeholder is needed.
    if (drawing.has_picture || segments != drawing.position)
        return;
    ++drawings_left_out;
    append_plain_segment(std::string(kOmittedDrawing));
}

ImagePlacement DocxWalker::resolve_image(const std::string& relationship_id)
{
    auto relationship = relationships.find(relationship_id);
    if (relationship == relationships.end()) {
        ++collector.unreadable;
        return placement::Unreadable{};
    }
    if (relationship->second.external) {
        ++collector.linked;
        return placement::Linked{};
    }
    const std::string path = picture_part_path(relationship->second.target);
    // Several relationships to one part share a single read, and the collector is not called
    // again.
    if (auto cached = image_cache.find(path); cached != image_cache.end())
        return cached->second;
    // A picture may take a moment to read: a timed-out import stops here instead.
    if (cancel_requested()) {
        // Returns before the cache is filled, so a cancelled read is not remembered as an
        // unreadable picture.
        cancelled = true;
        return placement::Unreadable{};
    }
    ImagePlacement placement = place_read_ahead_picture(collector, read_picture(path), path);
    image_cache.emplace(path, placement);
    return placement;
}

void DocxWalker::place_image(const ImagePlacement& placement)
{
    if (drawings.empty())
        return;
    OpenDrawing& drawing = drawings.back();
    // Set even when the picture could not be stored, or end_drawing could add a placeholder beside
    // the comment written below.
    drawing.has_picture = true;
    if (const auto* stored = std::get_if<placement::Stored>(&placement)) {
        if (!paragraphs.empty())
            paragraphs.back().images.push_back(image_markdown_link(drawing.description.value_or(""), stored->name));
        return;
    }
    append_plain_segment(image_omitted_comment(placement));
}

} // namespace ostrel::convert
