// Evaluation of a value against the compiled tree. One routine serves both uses: with a finding
// list it collects every finding; without one (inside anyOf, oneOf, not, if, contains and
// propertyNames, and for is_valid) it stops at the first fault.

#include <cmath>
#include <limits>

#include "json_schema/compiled_schema.hpp"
#include "json_schema/json_pointer.hpp"
#include "json_schema/json_value_equal.hpp"
#include "json_schema/schema_validator.hpp"

namespace ostrel::json_schema {

namespace {

using json = nlohmann::json;

// Evaluations nested deeper than this stop with a finding: a chain of references that leads back
// to itself without descending into the value would otherwise never end.
constexpr int kMaxDepth = 512;

std::string type_name(const json& value)
{
    switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean";
    case json::value_t::object: return "object";
    case json::value_t::array: return "array";
    case json::value_t::string: return "string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer";
    case json::value_t::number_float: return "number";
    default: return "value";
    }
}

bool is_integral(const json& value)
{
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    double number = value.get<double>();
    return std::isfinite(number) && std::floor(number) == number;
}

bool type_matches(std::uint8_t types, const json& value)
{
    switch (value.type()) {
    case json::value_t::null: return types & kTypeNull;
    case json::value_t::boolean: return types & kTypeBoolean;
    case json::value_t::object: return types & kTypeObject;
    case json::value_t::array: return types & kTypeArray;
    case json::value_t::string: return types & kTypeString;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return (types & kTypeNumber) || ((types & kTypeInteger) && is_integral(value));
    default: return false;
    }
}

std::string type_list(std::uint8_t types)
{
    static const std::pair<std::uint8_t, const char*> names[] = {
        {kTypeNull, "null"},     {kTypeBoolean, "boolean"}, {kTypeObject, "object"}, {kTypeArray, "array"},
        {kTypeNumber, "number"}, {kTypeString, "string"},   {kTypeInteger, "integer"}};
    std::string out;
    for (const auto& [bit, name] : names) {
        if (!(types & bit))
            continue;
        if (!out.empty())
            out += " or ";
        out += name;
    }
    return out;
}

std::size_t code_points(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

bool is_multiple_of(const json& value, const NumberLimit& divisor)
{
    if (value.is_number_integer() && divisor.value == std::floor(divisor.value) && divisor.value <= 9.0e15) {
        auto d = static_cast<long long>(divisor.value);
        if (value.is_number_unsigned())
            return value.get<unsigned long long>() % static_cast<unsigned long long>(d) == 0;
        return value.get<long long>() % d == 0;
    }
    double quotient = value.get<double>() / divisor.value;
    if (!std::isfinite(quotient))
        return false;
    // Decimal divisors such as 0.01 have no exact binary form: a quotient within a few units of
    // the last place of an integer counts as that integer.
    return std::abs(quotient - std::round(quotient)) <= 1e-9 * std::max(1.0, std::abs(quotient));
}

std::string quoted(const std::string& text)
{
    return json(text).dump();
}

std::string enum_text(const json& values)
{
    std::string out;
    for (const json& value : values) {
        if (!out.empty())
            out += ", ";
        out += value.dump();
        if (out.size() > 200) {
            out += ", ...";
            break;
        }
    }
    return out;
}

std::string list_text(const std::vector<std::size_t>& indices)
{
    std::string out;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i > 0)
            out += i + 1 == indices.size() ? " and " : ", ";
        out += std::to_string(indices[i]);
    }
    return out;
}

class Evaluator {
public:
    explicit Evaluator(const CompiledSchema& compiled) : m_compiled(compiled) {}

    // True when `value` conforms to node `idx`; findings go to `out` when it is not null.
    bool evaluate(NodeIndex idx, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        const Node& node = m_compiled.nodes[idx];
        if (m_depth >= kMaxDepth) {
            report(out, path, node.location, "the schema's references nest too deeply to evaluate");
            return false;
        }
        ++m_depth;
        bool valid = evaluate_node(node, value, path, out);
        --m_depth;
        return valid;
    }

private:
    static bool report(std::vector<SchemaFinding>* out, const std::string& path, const std::string& location,
                       std::string message)
    {
        if (out != nullptr)
            out->push_back(SchemaFinding{.instance_location = path, .keyword_location = location, .message = std::move(message)});
        return false;
    }

    // The pattern of evaluate_node: every keyword adds to `valid`; without a finding list the
    // first fault ends the evaluation.
#define OSTREL_SCHEMA_CHECK(expr)                                                                                  \
    do {                                                                                                           \
        if (!(expr)) {                                                                                             \
            valid = false;                                                                                         \
            if (out == nullptr)                                                                                    \
                return false;                                                                                      \
        }                                                                                                          \
    } while (false)

    bool evaluate_node(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        if (node.boolean_schema)
            return *node.boolean_schema || report(out, path, node.location, "no value is allowed here");
        if (node.ref)
            return evaluate(*node.ref, value, path, out);
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };

        if (node.types != 0 && !type_matches(node.types, value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("type"),
                                       "must be of type " + type_list(node.types) + ", not " + type_name(value)));
        if (node.const_value && !json_value_equal(*node.const_value, value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("const"), "must be " + node.const_value->dump()));
        if (node.enum_values) {
            bool listed = false;
            for (const json& allowed : *node.enum_values)
                listed = listed || json_value_equal(allowed, value);
            if (!listed)
                OSTREL_SCHEMA_CHECK(report(out, path, at("enum"), "must be one of " + enum_text(*node.enum_values)));
        }

        if (value.is_number())
            OSTREL_SCHEMA_CHECK(evaluate_number(node, value, path, out));
        else if (value.is_string())
            OSTREL_SCHEMA_CHECK(evaluate_string(node, value, path, out));
        else if (value.is_array())
            OSTREL_SCHEMA_CHECK(evaluate_array(node, value, path, out));
        else if (value.is_object())
            OSTREL_SCHEMA_CHECK(evaluate_object(node, value, path, out));

        OSTREL_SCHEMA_CHECK(evaluate_combinations(node, value, path, out));
        return valid;
    }

    bool evaluate_number(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        double number = value.get<double>();
        if (node.multiple_of && !is_multiple_of(value, *node.multiple_of))
            OSTREL_SCHEMA_CHECK(report(out, path, at("multipleOf"), "must be a multiple of " + node.multiple_of->text));
        if (node.minimum && number < node.minimum->value)
            OSTREL_SCHEMA_CHECK(report(out, path, at("minimum"), "must be at least " + node.minimum->text));
        if (node.maximum && number > node.maximum->value)
            OSTREL_SCHEMA_CHECK(report(out, path, at("maximum"), "must be at most " + node.maximum->text));
        if (node.exclusive_minimum && !(number > node.exclusive_minimum->value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("exclusiveMinimum"),
                                       "must be greater than " + node.exclusive_minimum->text));
        if (node.exclusive_maximum && !(number < node.exclusive_maximum->value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("exclusiveMaximum"),
                                       "must be less than " + node.exclusive_maximum->text));
        return valid;
    }

    bool evaluate_string(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        const std::string& text = value.get_ref<const std::string&>();
        if (node.min_length || node.max_length) {
            std::size_t length = code_points(text);
            if (node.min_length && length < *node.min_length)
                OSTREL_SCHEMA_CHECK(report(out, path, at("minLength"),
                                           "must be at least " + std::to_string(*node.min_length) +
                                               (*node.min_length == 1 ? " character long" : " characters long")));
            if (node.max_length && length > *node.max_length)
                OSTREL_SCHEMA_CHECK(report(out, path, at("maxLength"),
                                           "must be at most " + std::to_string(*node.max_length) +
                                               (*node.max_length == 1 ? " character long" : " characters long")));
        }
        if (node.pattern && !re2::RE2::PartialMatch(text, *node.pattern->regex))
            OSTREL_SCHEMA_CHECK(report(out, path, at("pattern"), "must match the pattern " + node.pattern->text));
        return valid;
    }

    bool evaluate_array(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        if (node.items) {
            for (std::size_t i = 0; i < value.size(); ++i)
                OSTREL_SCHEMA_CHECK(evaluate(*node.items, value[i], append_pointer(path, i), out));
        } else if (node.items_is_tuple) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i < node.tuple_items.size())
                    OSTREL_SCHEMA_CHECK(evaluate(node.tuple_items[i], value[i], append_pointer(path, i), out));
                else if (node.additional_items)
                    OSTREL_SCHEMA_CHECK(evaluate(*node.additional_items, value[i], append_pointer(path, i), out));
            }
        }
        if (node.min_items && value.size() < *node.min_items)
            OSTREL_SCHEMA_CHECK(report(out, path, at("minItems"),
                                       "must have at least " + std::to_string(*node.min_items) +
                                           (*node.min_items == 1 ? " item" : " items")));
        if (node.max_items && value.size() > *node.max_items)
            OSTREL_SCHEMA_CHECK(report(out, path, at("maxItems"),
                                       "must have at most " + std::to_string(*node.max_items) +
                                           (*node.max_items == 1 ? " item" : " items")));
        if (node.unique_items) {
            // Quadratic, as equality across number forms (1 and 1.0) rules out hashing the dump.
            bool duplicate = false;
            for (std::size_t i = 0; i < value.size() && !duplicate; ++i)
                for (std::size_t j = i + 1; j < value.size() && !duplicate; ++j)
                    if (json_value_equal(value[i], value[j])) {
                        duplicate = true;
                        OSTREL_SCHEMA_CHECK(report(out, path, at("uniqueItems"),
                                                   "must not hold equal items (" + std::to_string(i) + " and " +
                                                       std::to_string(j) + ")"));
                    }
        }
        if (node.contains) {
            bool found = false;
            for (std::size_t i = 0; i < value.size() && !found; ++i)
                found = evaluate(*node.contains, value[i], append_pointer(path, i), nullptr);
            if (!found)
                OSTREL_SCHEMA_CHECK(report(out, path, at("contains"), "must hold an item that matches the contained schema"));
        }
        return valid;
    }

    bool evaluate_object(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        if (node.min_properties && value.size() < *node.min_properties)
            OSTREL_SCHEMA_CHECK(report(out, path, at("minProperties"),
                                       "must have at least " + std::to_string(*node.min_properties) +
                                           (*node.min_properties == 1 ? " property" : " properties")));
        if (node.max_properties && value.size() > *node.max_properties)
            OSTREL_SCHEMA_CHECK(report(out, path, at("maxProperties"),
                                       "must have at most " + std::to_string(*node.max_properties) +
                                           (*node.max_properties == 1 ? " property" : " properties")));
        for (const std::string& name : node.required)
            if (!value.contains(name))
                OSTREL_SCHEMA_CHECK(report(out, path, at("required"), "required property " + quoted(name) + " is missing"));
        for (const auto& [name, names] : node.property_dependencies) {
            if (!value.contains(name))
                continue;
            for (const std::string& needed : names)
                if (!value.contains(needed))
                    OSTREL_SCHEMA_CHECK(report(out, path, append_pointer(at("dependencies"), name),
                                               "property " + quoted(needed) + " is required when " + quoted(name) +
                                                   " is present"));
        }
        for (const auto& [name, dependency_idx] : node.schema_dependencies)
            if (value.contains(name))
                OSTREL_SCHEMA_CHECK(evaluate(dependency_idx, value, path, out));

        bool checks_members = !node.properties.empty() || !node.pattern_properties.empty() ||
            node.additional_properties || node.property_names;
        if (!checks_members)
            return valid;
        for (const auto& [name, member] : value.items()) {
            std::string member_path = append_pointer(path, name);
            bool named = false;
            for (const auto& [property, property_idx] : node.properties) {
                if (property != name)
                    continue;
                named = true;
                OSTREL_SCHEMA_CHECK(evaluate(property_idx, member, member_path, out));
            }
            for (const auto& [pattern, pattern_idx] : node.pattern_properties) {
                if (!re2::RE2::PartialMatch(name, *pattern.regex))
                    continue;
                named = true;
                OSTREL_SCHEMA_CHECK(evaluate(pattern_idx, member, member_path, out));
            }
            if (!named && node.additional_properties) {
                const Node& extra = m_compiled.nodes[*node.additional_properties];
                if (extra.boolean_schema == false)
                    OSTREL_SCHEMA_CHECK(report(out, member_path, extra.location, "property " + quoted(name) + " is not allowed"));
                else
                    OSTREL_SCHEMA_CHECK(evaluate(*node.additional_properties, member, member_path, out));
            }
            if (node.property_names && !evaluate(*node.property_names, json(name), member_path, nullptr))
                OSTREL_SCHEMA_CHECK(report(out, member_path, at("propertyNames"),
                                           "the property name " + quoted(name) + " is not allowed"));
        }
        return valid;
    }

    bool evaluate_combinations(const Node& node, const json& value, const std::string& path,
                               std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        if (node.if_schema) {
            if (evaluate(*node.if_schema, value, path, nullptr)) {
                if (node.then_schema)
                    OSTREL_SCHEMA_CHECK(evaluate(*node.then_schema, value, path, out));
            } else if (node.else_schema) {
                OSTREL_SCHEMA_CHECK(evaluate(*node.else_schema, value, path, out));
            }
        }
        for (NodeIndex branch : node.all_of)
            OSTREL_SCHEMA_CHECK(evaluate(branch, value, path, out));
        if (!node.any_of.empty()) {
            bool any = false;
            for (std::size_t i = 0; i < node.any_of.size() && !any; ++i)
                any = evaluate(node.any_of[i], value, path, nullptr);
            if (!any)
                OSTREL_SCHEMA_CHECK(report(out, path, at("anyOf"), "must match at least one of the allowed schemas"));
        }
        if (!node.one_of.empty()) {
            std::vector<std::size_t> matched;
            for (std::size_t i = 0; i < node.one_of.size() && matched.size() < 2; ++i)
                if (evaluate(node.one_of[i], value, path, nullptr))
                    matched.push_back(i);
            if (matched.empty())
                OSTREL_SCHEMA_CHECK(report(out, path, at("oneOf"), "must match exactly one of the allowed schemas, matches none"));
            else if (matched.size() > 1)
                OSTREL_SCHEMA_CHECK(report(out, path, at("oneOf"),
                                           "must match exactly one of the allowed schemas, matches " + list_text(matched) +
                                               " (counting from 0)"));
        }
        if (node.not_schema && evaluate(*node.not_schema, value, path, nullptr))
            OSTREL_SCHEMA_CHECK(report(out, path, at("not"), "must not match the schema under \"not\""));
        return valid;
    }

#undef OSTREL_SCHEMA_CHECK

    const CompiledSchema& m_compiled;
    int m_depth = 0;
};

} // namespace

std::vector<SchemaFinding> SchemaValidator::validate(const nlohmann::json& instance) const
{
    std::vector<SchemaFinding> findings;
    Evaluator(*m_compiled).evaluate(0, instance, "", &findings);
    return findings;
}

std::vector<SchemaFinding> SchemaValidator::validate(const nlohmann::ordered_json& instance) const
{
    return validate(to_sorted_json(instance));
}

bool SchemaValidator::is_valid(const nlohmann::json& instance) const
{
    return Evaluator(*m_compiled).evaluate(0, instance, "", nullptr);
}

nlohmann::json to_sorted_json(const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
        json out = json::object();
        for (const auto& [key, member] : value.items())
            out[key] = to_sorted_json(member);
        return out;
    }
    case nlohmann::ordered_json::value_t::array: {
        json out = json::array();
        for (const auto& item : value)
            out.push_back(to_sorted_json(item));
        return out;
    }
    case nlohmann::ordered_json::value_t::string: return value.get<std::string>();
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer: return value.get<std::int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned: return value.get<std::uint64_t>();
    case nlohmann::ordered_json::value_t::number_float: return value.get<double>();
    default: return nullptr;
    }
}

} // namespace ostrel::json_schema
