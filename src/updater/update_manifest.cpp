/*
 * Turns a feed's JSON into an offer and orders version strings. Both tasks share one version
 * parser: a manifest whose version it cannot read is refused, so an offer that was parsed here can
 * always be compared later. Bad input comes back as an error or an empty optional, not as an
 * exception.
 */
#include "updater/update_manifest.hpp"

#include <cctype>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::updater {

namespace {

using ManifestJson = nlohmann::json;

// An empty `pre_release` marks a full release, which the comparison ranks above any pre-release of
// the same core.
struct Version {
    std::uint64_t core[3] = {0, 0, 0};
    std::vector<std::string> pre_release;
};

// False for empty text, so a missing number as in "1..2" is refused. The cast is needed because
// std::isdigit is undefined for negative char values.
bool all_digits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Keeps empty parts and gives at least one: "1..2" becomes "1", "" and "2", which lets the callers
// detect stray separators.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// "v2.0.0-beta.1+7" loses the "v", then "+7", then splits at the first dash into the core 2, 0, 0
// and the identifiers "beta" and "1". The "+" part must go before the dash is sought, since build
// metadata may hold dashes itself: "1.0.0+a-b" is a plain release.
std::optional<Version> parse_version(std::string_view text)
{
    if (text.starts_with('v'))
        text.remove_prefix(1);
    text = text.substr(0, text.find('+'));
    Version version;
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = split(text.substr(dash + 1), '.');
        for (const auto& identifier : version.pre_release)
            if (identifier.empty())
                return std::nullopt;
        text = text.substr(0, dash);
    }
    auto numbers = split(text, '.');
    if (numbers.size() != 3)
        return std::nullopt;
    for (int part = 0; part < 3; ++part) {
        // Eighteen digits always fit in 64 bits, so std::stoull cannot throw.
        if (!all_digits(numbers[part]) || numbers[part].size() > 18)
            return std::nullopt;
        version.core[part] = std::stoull(numbers[part]);
    }
    return version;
}

int compare_identifiers(const std::string& a, const std::string& b)
{
    bool a_number = all_digits(a);
    bool b_number = all_digits(b);
    if (a_number && b_number) {
        // Numbers are compared as text to avoid overflow: without leading zeros the longer is the
        // larger ("9" before "11"), and at equal length the text order below is the numeric order.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    } else if (a_number != b_number) {
        return a_number ? -1 : 1; // numeric identifiers come first
    }
    return a == b ? 0 : (a < b ? -1 : 1);
}

// A value of another type counts as absent, so odd notes or an odd date do not cost the user the
// update.
std::optional<std::string> optional_text(const ManifestJson& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (found->is_string())
        return found->get<std::string>();
    return std::nullopt;
}

// The type is tested before the value is read, because get<std::string>() throws on anything but a
// string. `where` completes the message, as in " for linux-x86_64".
Result<std::string> required_text(const ManifestJson& object, const char* key, std::string_view where)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty())
        return fail("The update manifest has no \"", key, "\"", where, ".");
    return found->get<std::string>();
}

} // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b)
{
    auto left = parse_version(a);
    auto right = parse_version(b);
    if (!left || !right)
        return std::nullopt;
    for (int part = 0; part < 3; ++part)
        if (left->core[part] != right->core[part])
            return left->core[part] < right->core[part] ? -1 : 1;
    // With equal cores, two releases are the same, and a lone pre-release is the older:
    // "2.0.0-beta.1" comes before "2.0.0".
    if (left->pre_release.empty() || right->pre_release.empty()) {
        if (left->pre_release.empty() == right->pre_release.empty())
            return 0;
        return left->pre_release.empty() ? 1 : -1;
    }
    for (std::size_t index = 0; index < left->pre_release.size() && index < right->pre_release.size(); ++index)
        if (int order = compare_identifiers(left->pre_release[index], right->pre_release[index]); order != 0)
            return order;
    // All shared identifiers are equal here, so the longer list is the newer: "1.0.0-beta" comes
    // before "1.0.0-beta.1".
    if (left->pre_release.size() == right->pre_release.size())
        return 0;
    return left->pre_release.size() < right->pre_release.size() ? -1 : 1;
}

Result<UpdateOffer> parse_update_manifest(std::string_view text, const std::string& platform)
{
    // The false turns exceptions off; malformed text then yields a discarded value, tested next.
    auto document = ManifestJson::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return fail("The update manifest is not a JSON object.");
    UpdateOffer offer;
    offer.version = OSTREL_TRY(required_text(document, "version", ""));
    if (!parse_version(offer.version))
        return fail("The update manifest's version \"", offer.version, "\" is not a semantic version.");
    offer.notes = optional_text(document, "notes");
    offer.pub_date = optional_text(document, "pub_date");
    // Points at the object that holds the url and signature: the document itself, or the
    // platform's entry when "platforms" is present, even if the top level has a url too. It points
    // into `document`, so the strings are copied out before that goes.
    const ManifestJson* package = &document;
    std::string where;
    if (auto platforms = document.find("platforms"); platforms != document.end()) {
        auto entry = platforms->is_object() ? platforms->find(platform) : platforms->end();
        if (!platforms->is_object() || entry == platforms->end() || !entry->is_object())
            return fail("The update manifest has no package for ", platform, ".");
        package = &*entry;
        where = str_cat(" for ", platform);
    }
    offer.url = OSTREL_TRY(required_text(*package, "url", where));
    offer.signature = OSTREL_TRY(required_text(*package, "signature", where));
    return offer;
}

} // namespace ostrel::updater
