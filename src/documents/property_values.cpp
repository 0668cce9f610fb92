/*
 * Turns custom front-matter values into texts for display and turns edited texts back into YAML
 * nodes. Listing and merging both rely on the same classification, so a value that is left out of
 * the list is also left alone by the merge. The text form is the pivot of the round trip: a node
 * is kept when its text form equals the incoming text, and a new text gets a type only if that
 * type prints back as the same text.
 */
#include "documents/property_values.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "documents/log_targets.hpp"
#include "filesystem/yaml_values.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::documents {
namespace {

bool is_untagged_scalar(const yaml::Node& node)
{
    return node.is_scalar() && node.tag().empty();
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Items are compared by position, not searched for. With old items a, b and new items b, a neither
// place matches, so both become new text nodes; items past the end of the old list do as well.
yaml::Node list_node(const std::vector<std::string>& items, const yaml::Node* existing)
{
    std::vector<yaml::Node> nodes;
    nodes.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const yaml::Node* old = existing && index < existing->items().size() ? &existing->items()[index] : nullptr;
        if (old && property_value_text(*old) == items[index])
            nodes.push_back(*old);
        else
            nodes.push_back(yaml_text(items[index]));
    }
    return yaml::Node::sequence(std::move(nodes));
}

// The new value of a listable key named by the update; `existing` is its old value, or null for a
// new key.
yaml::Node merged_value(const PropertyValue& value, const yaml::Node* existing)
{
    // When the old value was a scalar there are no items to compare with, so the list is built
    // from texts alone.
    if (const auto* items = std::get_if<std::vector<std::string>>(&value))
        return list_node(*items, existing && existing->is_sequence() ? existing : nullptr);
    const std::string& text = std::get<std::string>(value);
    // Must come before typing the text: a quoted "42" is shown as 42, and typing that again would
    // turn the text into a number.
    if (existing && existing->is_scalar() && property_value_text(*existing) == text)
        return *existing;
    return typed_value_from_text(text);
}

} // namespace

PropertyClass classify_property(const yaml::Node& value)
{
    if (is_untagged_scalar(value))
        return PropertyClass::Scalar;
    if (value.is_sequence() && value.tag().empty()) {
        // An empty sequence passes this loop and is a scalar list; a single nested or tagged item
        // makes the whole value complex.
        for (const yaml::Node& item : value.items())
            if (!is_untagged_scalar(item))
                return PropertyClass::Complex;
        return PropertyClass::ScalarList;
    }
    return PropertyClass::Complex;
}

std::string property_value_text(const yaml::Node& scalar)
{
    // A scalar that cannot be resolved still has a text form, namely its own text, so this
    // function never fails.
    const auto resolved = yaml::resolve(scalar);
    if (!resolved)
        return scalar.text();
    switch (resolved->type) {
    case yaml::ScalarType::Null: return "";
    case yaml::ScalarType::Bool: return resolved->boolean ? "true" : "false";
    case yaml::ScalarType::Int: return resolved->integer_text();
    case yaml::ScalarType::Float: {
        const double real = resolved->real;
        if (std::isnan(real))
            return ".nan";
        if (std::isinf(real))
            return real > 0 ? ".inf" : "-.inf";
        return decode::format_shortest(real);
    }
    case yaml::ScalarType::String: break;
    }
    return scalar.text();
}

yaml::Node typed_value_from_text(std::string_view text)
{
    // An empty plain scalar reads as null, and null has the text form "", so the pair is stable in
    // both directions.
    if (text.empty())
        return yaml::plain("");
    const std::string owned(text);
    // Only a text whose type reads back to exactly the same text form is typed; everything else
    // is kept as the text the user wrote.
    const yaml::Node candidate = yaml::plain(owned);
    const auto resolved = yaml::resolve(candidate);
    if (!resolved)
        return yaml_text(owned);
    switch (resolved->type) {
    case yaml::ScalarType::Int:
        // The character test rejects "+5" and forms such as hexadecimal, and as_i64 rejects
        // numbers beyond 64 bits. The final comparison rejects "01234", whose text form is "1234".
        if (resolved->as_i64() && (text.front() == '-' || is_ascii_digit(text.front())) &&
            text.find_first_not_of("-0123456789") == std::string_view::npos && property_value_text(candidate) == text)
            return candidate;
        break;
    case yaml::ScalarType::Float:
        // "1.10" resolves to 1.1 and prints differently, so it stays text; "1e999" fails the
        // finite test. Requiring a point or an exponent keeps a text of digits alone from becoming
        // a float.
        if (std::isfinite(resolved->real) && text.find_first_of(".eE") != std::string_view::npos &&
            property_value_text(candidate) == text)
            return candidate;
        break;
    case yaml::ScalarType::Bool:
        // Any other spelling that resolves to a boolean stays text, as it would come back changed
        // to "true" or "false".
        if (text == "true" || text == "false")
            return candidate;
        break;
    // A text that resolves to null stays text here; only the empty text gives null.
    default:
        break;
    }
    return yaml_text(owned);
}

bool is_valid_property_key(std::string_view key)
{
    // The empty test comes first because front() and substr(1) need at least one character. The
    // size is in bytes, which equals characters for every key that passes the ASCII tests.
    if (key.empty() || key.size() > 64 || !(is_ascii_letter(key.front()) || key.front() == '_'))
        return false;
    for (const char c : key.substr(1))
        if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_'))
            return false;
    return true;
}

std::vector<DocumentProperty> list_properties(const FrontmatterExtra& extra)
{
    std::vector<DocumentProperty> properties;
    for (const auto& [key, value] : extra) {
        // Keys the record declares are not custom properties, and the merge refuses them by the
        // same test.
        if (is_declared_frontmatter_key(key))
            continue;
        switch (classify_property(value)) {
        case PropertyClass::Scalar:
            properties.push_back({key, property_value_text(value)});
            break;
        case PropertyClass::ScalarList: {
            std::vector<std::string> items;
            for (const yaml::Node& item : value.items())
                items.push_back(property_value_text(item));
            properties.push_back({key, std::move(items)});
            break;
        }
        // Not shown to the user, so an update cannot be expected to name it; the merge therefore
        // keeps such values without being asked.
        case PropertyClass::Complex:
            break;
        }
    }
    return properties;
}

FrontmatterExtra merge_custom_properties(const FrontmatterExtra& existing, const std::vector<DocumentProperty>& incoming)
{
    const auto logger = log::get(std::string(kDocumentDetailsLogTarget));
    // The incoming properties by key, in the order of each key's first appearance.
    std::vector<std::string> order;
    // Holds pointers into `incoming`, which must stay unchanged until the merge is done.
    std::map<std::string, const PropertyValue*, std::less<>> named;
    for (const DocumentProperty& property : incoming) {
        if (is_declared_frontmatter_key(property.key)) {
            logger->warn("[update_document_details] dropped reserved property key: {}", property.key);
            continue;
        }
        if (!is_valid_property_key(property.key)) {
            logger->warn("[update_document_details] dropped invalid property key: {}", property.key);
            continue;
        }
        // For a=1, b=2, a=3 the order stays a, b while a now points to 3, since only a first
        // insertion extends the order.
        const auto [place, inserted] = named.insert_or_assign(property.key, &property.value);
        if (inserted)
            order.push_back(property.key);
    }

    FrontmatterExtra merged;
    std::set<std::string, std::less<>> present;
    for (const auto& [key, value] : existing) {
        // Tested before the update is consulted, so a property with the same key cannot replace a
        // complex value. Recording the key in `present` makes the last loop pass over it as well.
        if (classify_property(value) == PropertyClass::Complex) {
            merged.emplace_back(key, value);
            present.insert(key);
            continue;
        }
        const auto found = named.find(key);
        if (found == named.end())
            continue; // a listable value the update does not name is removed
        merged.emplace_back(key, merged_value(*found->second, &value));
        present.insert(key);
    }
    // Only keys without an existing value get this far, so there is no old node to preserve and
    // the value is typed from its text.
    for (const std::string& key : order) {
        if (present.contains(key))
            continue; // handled above, or an existing complex value that wins silently
        merged.emplace_back(key, merged_value(*named.at(key), nullptr));
        present.insert(key);
    }
    return merged;
}

} // namespace ostrel::documents
