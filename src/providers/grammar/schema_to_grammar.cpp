/*
 * Translates a JSON schema into grammar text that admits only matching JSON, or gives none when
 * the schema goes beyond the supported subset. `visit_schema` walks the schema recursively, and
 * each visit returns the name of the rule that its parent should refer to: a shared fixed rule for
 * a plain type, or a new one named after the path from "root". All visits write to one
 * `GrammarBuilder`, which may be left half filled when a visit gives up, so its contents are used
 * only after the whole walk succeeds. `schema_to_grammar` then adds the fixed rules that were
 * marked as used and prints everything sorted by name.
 */
#include "providers/grammar/schema_to_grammar.hpp"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

// The fixed rules, added only when some rule refers to them. Each consumes the white space that
// may follow its value, so the composite rules below never add `space` after a reference.
struct PrimitiveRule {
    std::string_view name;
    std::string_view body;
};

// The rules refer to one another by name, so marking one as used means marking those it needs as
// well. `space` may match nothing and is bounded, at most two newlines and 20 blanks or tabs, so
// white space cannot run on without end.
constexpr std::array<PrimitiveRule, 10> kPrimitives = {{
    {"space", R"(| " " | "\n"{1,2} [ \t]{0,20})"},
    {"char", R"([^"\\\x7F\x00-\x1F] | [\\] (["\\bfnrt] | "u" [0-9a-fA-F]{4}))"},
    {"string", R"("\"" char* "\"" space)"},
    {"number", R"("-"? ("0" | [1-9] [0-9]*) ("." [0-9]+)? (("e" | "E") [+-]? [0-9]+)? space)"},
    {"integer", R"("-"? ("0" | [1-9] [0-9]*) space)"},
    {"boolean", R"(("true" | "false") space)"},
    {"null", R"("null" space)"},
    {"object", R"("{" space ("}" | string ":" space value ("," space string ":" space value)* "}") space)"},
    {"array", R"("[" space ("]" | value ("," space value)* "]") space)"},
    {"value", "object | array | string | number | boolean | null"},
}};

// Keys whose constraint the subset cannot express: their presence anywhere a visit reaches means
// no grammar, whatever their values.
constexpr std::array<std::string_view, 15> kRefusedKeys = {
    "anyOf",   "oneOf",   "allOf",   "$ref",  "not",         "pattern",     "format",           "minItems",
    "maxItems", "minLength", "minimum", "maximum", "const", "prefixItems", "patternProperties",
};

// Nesting deeper than any output schema of ours is left to the server's own conversion rather
// than recursed into without bound.
constexpr int kMaxDepth = 64;

// `rules` holds what the visits define and `used_primitives` the names of fixed rules to add at
// the end. Defined names all begin with "root", so they cannot clash with a fixed rule.
struct GrammarBuilder {
    std::map<std::string, std::string> rules; // std::string orders by unsigned bytes
    std::set<std::string, std::less<>> used_primitives;
};

// Returns false, and keeps the older rule, when the name is taken. Callers then give up on the
// grammar, because two parts of the schema would otherwise share one rule.
bool define_rule(GrammarBuilder& builder, const std::string& name, std::string body)
{
    return builder.rules.emplace(name, std::move(body)).second;
}

// Covers the plain types only: `string` needs `char` and all of them need `space`. "object",
// "array" and "value" have further references and go through `any_value_rule`.
std::string primitive_rule(GrammarBuilder& builder, std::string_view primitive)
{
    builder.used_primitives.emplace(primitive);
    if (primitive == "string")
        builder.used_primitives.emplace("char");
    builder.used_primitives.emplace("space");
    return std::string(primitive);
}

std::string any_value_rule(GrammarBuilder& builder)
{
    // The full set that `value` can reach. `integer` is absent because `value` refers to `number`,
    // which covers whole numbers too.
    for (std::string_view name : {"value", "object", "array", "string", "char", "number", "boolean", "null", "space"})
        builder.used_primitives.emplace(name);
    return "value";
}

// A non-negative whole number, as "maxLength" must be.
std::optional<std::uint64_t> whole_count(const ordered_json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer())
        return value.get<std::int64_t>() < 0 ? std::nullopt : std::optional<std::uint64_t>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 9007199254740992 is 2^53, the point from which a double can no longer tell every whole
        // number from its neighbour. So 5.0 gives 5, while 5.5, -1.0 and NaN give none.
        if (number >= 0 && number < 9007199254740992.0 && std::floor(number) == number)
            return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::string> visit_schema(GrammarBuilder& builder, const ordered_json& schema, const std::string& name,
                                        int depth);

std::optional<std::string> visit_enum(GrammarBuilder& builder, const ordered_json& values, const std::string& name)
{
    // An empty list would allow no value and leave empty brackets in the rule, so it ends the
    // attempt. A single value that is not a string does the same.
    if (!values.is_array() || values.empty())
        return std::nullopt;
    std::string body = "(";
    for (std::size_t value_idx = 0; value_idx < values.size(); ++value_idx) {
        if (!values[value_idx].is_string())
            return std::nullopt;
        if (value_idx > 0)
            body += " | ";
        body += grammar_literal(values[value_idx].get_ref<const std::string&>());
    }
    body += ") space";
    // For "a" and "b" the rule is ("\"a\"" | "\"b\"") space: the white space is matched once after
    // the group, as the other rules expect.
    builder.used_primitives.emplace("space");
    if (!define_rule(builder, name, std::move(body)))
        return std::nullopt;
    return name;
}

std::optional<std::string> visit_array(GrammarBuilder& builder, const ordered_json& schema, const std::string& name,
                                       int depth)
{
    const auto items = schema.find("items");
    if (items == schema.end())
        return std::nullopt;
    // The item rule comes first because its name goes into the body twice, for the first element
    // and for the repeated ones.
    const auto item = visit_schema(builder, *items, name + "-item", depth + 1);
    if (!item)
        return std::nullopt;
    builder.used_primitives.emplace("space");
    // For string items this reads "[" space (string ("," space string)*)? "]" space, so an empty
    // array is allowed and a trailing comma is not.
    auto body = str_cat(R"("[" space ()", *item, R"( ("," space )", *item, R"()*)? "]" space)");
    if (!define_rule(builder, name, std::move(body)))
        return std::nullopt;
    return name;
}

// The keys of "required" when every property is listed exactly once and nothing else is.
std::optional<std::vector<std::string>> required_keys(const ordered_json& schema, const ordered_json& properties)
{
    std::vector<std::string> keys;
    const auto required = schema.find("required");
    if (required != schema.end() && required->is_array()) {
        for (const auto& key : *required) {
            if (!key.is_string())
                return std::nullopt;
            keys.push_back(key.get<std::string>());
        }
    }
    const std::set<std::string> distinct(keys.begin(), keys.end());
    // Equal sizes catch a missing or repeated key: with properties a and b, ["a"] and ["a","a"]
    // both fail. ["a","c"] passes this test and fails in the loop below, where b is not found.
    // Without "required" only an empty property list is accepted.
    if (keys.size() != properties.size() || distinct.size() != properties.size())
        return std::nullopt;
    for (const auto& member : properties.items()) {
        if (!distinct.contains(member.key()))
            return std::nullopt;
    }
    return keys;
}

std::optional<std::string> visit_object(GrammarBuilder& builder, const ordered_json& schema, const std::string& name,
                                        int depth)
{
    const auto additional = schema.find("additionalProperties");
    // Must be written out as false. When it is absent or a schema, further keys would be legal,
    // and the fixed sequence of members built below could not produce them.
    if (additional == schema.end() || !additional->is_boolean() || additional->get<bool>())
        return std::nullopt;
    const auto properties = schema.find("properties");
    if (properties == schema.end() || !properties->is_object())
        return std::nullopt;
    const auto keys = required_keys(schema, *properties);
    if (!keys)
        return std::nullopt;

    std::vector<std::string> member_rules;
    // Members follow the order of "required", not that of "properties", and the grammar accepts
    // them in this order alone. `at` cannot miss, since `required_keys` has matched both lists.
    for (const auto& key : *keys) {
        // Distinct keys can map to one name: "first_name" and "first-name" both give
        // "root-first-name". The second definition then fails and no grammar is produced.
        const auto property_name = str_cat(name, "-", rule_name_part(key));
        const auto reference = visit_schema(builder, properties->at(key), property_name, depth + 1);
        if (!reference)
            return std::nullopt;
        auto member_name = property_name + "-kv";
        // For the key "a" with a string value this gives "\"a\"" space ":" space string. The
        // value's rule consumes the white space after it, so none is added here.
        if (!define_rule(builder, member_name, str_cat(grammar_literal(key), R"( space ":" space )", *reference)))
            return std::nullopt;
        member_rules.push_back(std::move(member_name));
    }
    builder.used_primitives.emplace("space");
    std::string body = R"("{" space )";
    for (std::size_t member_idx = 0; member_idx < member_rules.size(); ++member_idx) {
        if (member_idx > 0)
            body += R"( "," space )";
        body += member_rules[member_idx];
    }
    // The opening part already ends in a blank, so the version for no members starts without one.
    body += member_rules.empty() ? R"("}" space)" : R"( "}" space)";
    if (!define_rule(builder, name, std::move(body)))
        return std::nullopt;
    return name;
}

std::optional<std::string> visit_schema(GrammarBuilder& builder, const ordered_json& schema, const std::string& name,
                                        int depth)
{
    // The root is at depth 0, so depth 64 is still converted and 65 is refused.
    if (depth > kMaxDepth)
        return std::nullopt;
    if (schema.is_boolean())
        return schema.get<bool>() ? std::optional<std::string>(any_value_rule(builder)) : std::nullopt;
    if (!schema.is_object())
        return std::nullopt;
    // Must precede the search for "type": {} puts no constraint on the value, whereas an object
    // that has keys but neither "enum" nor "type" is refused below.
    if (schema.empty())
        return any_value_rule(builder);
    for (std::string_view key : kRefusedKeys) {
        if (schema.contains(key))
            return std::nullopt;
    }
    // Handled ahead of "type", so an enum needs no type beside it.
    if (const auto values = schema.find("enum"); values != schema.end())
        return visit_enum(builder, *values, name);

    const auto type_member = schema.find("type");
    // A list of types, such as ["string","null"], is not a string and so gives no grammar.
    if (type_member == schema.end() || !type_member->is_string())
        return std::nullopt;
    const auto& type = type_member->get_ref<const std::string&>();

    if (const auto max_length = schema.find("maxLength"); max_length != schema.end()) {
        const auto count = whole_count(*max_length);
        if (type != "string" || !count)
            return std::nullopt;
        // Called for its marks alone, since the new rule uses `char` and `space`; the returned
        // name is not needed. A limit of 5 gives "\"" char{0,5} "\"" space.
        primitive_rule(builder, "string");
        if (!define_rule(builder, name, str_cat(R"("\"" char{0,)", *count, R"(} "\"" space)")))
            return std::nullopt;
        return name;
    }
    if (type == "string" || type == "null" || type == "boolean" || type == "integer" || type == "number")
        return primitive_rule(builder, type);
    if (type == "array")
        return visit_array(builder, schema, name, depth);
    if (type == "object")
        return visit_object(builder, schema, name, depth);
    return std::nullopt;
}

void append_json_escaped(std::string& out, char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    default:
        if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
}

bool is_ascii_alphanumeric(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

// Escapes twice: first into the JSON string the model must write, then into the grammar's own
// quoting. The text a"b becomes the JSON "a\"b" and then the literal "\"a\\\"b\"". A newline turns
// into an escape in the first step, so it cannot break the rule's line.
std::string grammar_literal(std::string_view text)
{
    std::string json = "\"";
    for (char c : text)
        append_json_escaped(json, c);
    json += '"';

    std::string literal = "\"";
    for (char c : json) {
        if (c == '"' || c == '\\')
            literal += '\\';
        literal += c;
    }
    literal += '"';
    return literal;
}

// Gives one hyphen per character, not per byte: "first_name" becomes "first-name", and "größe"
// becomes "gr--e".
std::string rule_name_part(std::string_view key)
{
    std::string part;
    std::size_t pos = 0;
    while (pos < key.size()) {
        if (is_ascii_alphanumeric(key[pos])) {
            part += key[pos++];
            continue;
        }
        part += '-';
        // At least one byte is always passed over, so the loop ends whatever length the decoder
        // reports.
        pos += std::max<std::size_t>(utf8::decode_at(key, pos).length, 1);
    }
    return part;
}

std::optional<std::string> schema_to_grammar(const ordered_json& schema)
{
    GrammarBuilder builder;
    const auto root = visit_schema(builder, schema, "root", 0);
    if (!root)
        return std::nullopt;
    // A plain or unconstrained schema returns a fixed rule's name and leaves "root" undefined;
    // {"type":"string"} therefore gets root ::= string as its entry.
    if (*root != "root")
        define_rule(builder, "root", *root);
    for (const auto& primitive : kPrimitives) {
        if (builder.used_primitives.contains(primitive.name))
            builder.rules.emplace(std::string(primitive.name), std::string(primitive.body));
    }
    std::string grammar;
    // The map iterates in name order, so equal schemas give identical text, one rule per line. The
    // order carries no meaning, since rules are found by name.
    for (const auto& [name, body] : builder.rules)
        grammar += str_cat(name, " ::= ", body, "\n");
    return grammar;
}

} // namespace ostrel::providers
