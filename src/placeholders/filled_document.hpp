#pragma once

// Composing a filled document from a source text: the source's identity (the top-level
// front-matter keys `id` and `ostrel`) is taken out, then the placeholders are filled. A new
// document never inherits another's identity, whether it stood in the source or a value
// brought it in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "placeholders/replace.hpp"
#include "util/result.hpp"

namespace ostrel::placeholders {

inline constexpr std::string_view kFrontMatterUnreadable =
    "The values make the new document's front matter unreadable; check the values used in it.";

// The text without its identity lines: in a front matter, each line whose key (before its first
// ":", trimmed, quotes stripped) is exactly `id` or `ostrel` and that does not begin with a
// blank, "#" or "-", together with the indented lines that follow it. A front matter left with
// nothing but white space goes altogether, with the line breaks after it; a body that then
// begins with a "---" line gets one "\n" in front. A text without front matter, or without
// identity lines, comes back unchanged.
std::string drop_identity_lines(std::string_view text);

// The new document's text: identity lines dropped, then filled. In the front matter each line
// break of a value becomes one space, and where a placeholder is a key's whole value a value that
// YAML would not read back as the same text is double-quoted; the body gets the values
// unchanged. Identity lines that the values brought in are dropped again.
// Fails with kFrontMatterUnreadable, writing nothing, when the front matter reads as a mapping
// with the filled placeholders standing for plain words but not with the values, and with
// kFilledTooLarge, building nothing, when the text would pass kMaxFilledBytes.
Result<std::string> compose_filled_document(std::string_view source, const PlaceholderValues& values);

// A source made ready to be composed with many sets of values (a series): the identity lines are
// dropped and the placeholders scanned once. compose(values) gives what compose_filled_document
// gives for the same source and values.
class PreparedSource {
public:
    explicit PreparedSource(std::string_view source);
    PreparedSource(const PreparedSource&) = delete;
    PreparedSource& operator=(const PreparedSource&) = delete;

    // Fails with kFilledTooLarge, building nothing, when the text would be longer than
    // kMaxFilledBytes whatever the quoting of its front matter.
    Result<std::string> compose(const PlaceholderValues& values) const;

private:
    // The size of the composed text before the quoting of front-matter values: no composed text is
    // shorter.
    std::size_t least_filled_size(const PlaceholderValues& values) const;

    // A placeholder of the front matter: where it stands, and how a value is written there.
    struct FrontMatterPlace {
        std::string name;
        PlaceholderOccurrence occurrence;
        bool whole_value = false;
        bool list_item = false;
    };

    std::optional<std::string> m_dropped; // the source without its identity lines, when it had any
    std::string_view m_text;              // the source, or m_dropped
    bool m_has_front_matter = false;
    std::string_view m_opening;
    std::string_view m_yaml;
    std::string_view m_rest; // from the closing fence line on; the whole text without front matter
    std::vector<FrontMatterPlace> m_yaml_places;
    std::vector<Placeholder> m_rest_placeholders;
};

} // namespace ostrel::placeholders
