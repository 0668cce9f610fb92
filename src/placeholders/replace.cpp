/*
 * Fills a text by turning the occurrences of names that have a value into byte ranges, then
 * copying the text forward around those ranges. The offsets count in the unfilled text, so the
 * scan and the text must belong together. The replacements hold views of the map's values, so the
 * map has to stay alive until the result is built.
 */
#include "placeholders/replace.hpp"

#include <algorithm>

#include "placeholders/parser.hpp"

namespace ostrel::placeholders {

std::string apply_replacements(std::string_view text, std::vector<Replacement> replacements)
{
    // The forward copy needs ascending starts, but the ranges arrive grouped by name: "{{A}} {{B}}
    // {{A}}" gives starts 0, 12, 6.
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    std::size_t size = text.size();
    // "Hi [A]!" with A as "Robert" gives 7 - 3 + 6 = 10 bytes.
    for (const Replacement& replacement : replacements)
        size = size - (replacement.end - replacement.start) + replacement.value.size();
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const Replacement& replacement : replacements) {
        // An overlapping range would start before `copied`, and the unsigned difference would wrap
        // to a huge count.
        out.append(text.substr(copied, replacement.start - copied));
        out.append(replacement.value);
        copied = replacement.end;
    }
    out.append(text.substr(copied));
    return out;
}

std::string fill_placeholders(std::string_view text, const PlaceholderValues& values)
{
    if (values.empty())
        return std::string(text);
    return fill_scanned_placeholders(text, scan_placeholders(text), values);
}

std::string fill_scanned_placeholders(std::string_view text, const std::vector<Placeholder>& scanned,
                                      const PlaceholderValues& values)
{
    std::vector<Replacement> replacements;
    for (const Placeholder& placeholder : scanned) {
        // A name without an entry is skipped, which leaves its placeholders in the text as
        // written.
        const auto value = values.find(placeholder.name);
        if (value == values.end())
            continue;
        for (const PlaceholderOccurrence& occurrence : placeholder.occurrences)
            replacements.push_back({occurrence.start, occurrence.end, value->second});
    }
    if (replacements.empty())
        return std::string(text);
    return apply_replacements(text, std::move(replacements));
}

std::size_t filled_size(std::string_view text, const std::vector<Placeholder>& scanned, const PlaceholderValues& values)
{
    std::size_t size = text.size();
    for (const Placeholder& placeholder : scanned) {
        const auto value = values.find(placeholder.name);
        if (value == values.end())
            continue;
        // Must stay the same sum as in apply_replacements, since the limit check relies on it.
        for (const PlaceholderOccurrence& occurrence : placeholder.occurrences)
            size = size - (occurrence.end - occurrence.start) + value->second.size();
    }
    return size;
}

Result<std::string> fill_placeholders_within(std::string_view text, const PlaceholderValues& values, std::size_t most,
                                             std::string_view refusal)
{
    if (values.empty())
        return std::string(text);
    const std::vector<Placeholder> scanned = scan_placeholders(text);
    // A result of exactly `most` bytes is accepted.
    if (filled_size(text, scanned, values) > most)
        return fail(Error(std::string(refusal)));
    return fill_scanned_placeholders(text, scanned, values);
}

} // namespace ostrel::placeholders
