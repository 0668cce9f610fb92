// Evaluation of a value against the compiled tree. One routine serves both uses: with a finding
// list it collects every finding; without one (inside anyOf, oneOf, not, if, contains and
// propertyNames, and for is_valid) it stops at the first fault.

#include <cmath>
#include <limits>

#include "json_schema/compiled_schema.hpp"
#include "json_schema/json_pointer.hpp"
#include "json_schema/json_value_equal.hpp"
#include "json_schema/schema_validator.hpp"
#include "util/counted_words.hpp"

namespace ostrel::json_schema {

namespace {

using json = nlohmann::json;

// Evaluations nested deeper than this stop with a finding: a chain of references that leads back
// to itself without descending into the value would otherwise never end.
constexpr int kMaxDepth = 512;

// Judges the value and not how it is stored: 1.0 passes, 1.5 does not, and anything that is not a
// number fails. The finiteness test is needed because infinity equals its own floor and would
// otherwise count as whole.
bool is_integral(const json& value)
{
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    double number = value.get<double>();
    return std::isfinite(number) && std::floor(number) == number;
}

// `types` is a bit set, and one matching bit is enough. Numbers can match in two ways: 2.0 passes
// a mask holding only kTypeInteger through is_integral, while 2.5 needs kTypeNumber. A mask of 0
// would refuse every value, so evaluate_node calls this only for a non-zero mask.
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

// Counts the bytes that start a UTF-8 sequence by skipping continuation bytes, which have the form
// 10xxxxxx. The two bytes C3 A9 give 1: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not. The
// loop variable is unsigned so that the masking works on plain byte values.
std::size_t code_points(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

bool is_multiple_of(const json& value, const NumberLimit& divisor)
{
    // Whole numbers are divided as integers because a double cannot hold every 64-bit value:
    // 9007199254740993 would round to an even neighbour and pass as a multiple of 2, while the
    // integer remainder is 1. The bound on the divisor keeps its cast to long long exact.
    if (value.is_number_integer() && divisor.value == std::floor(divisor.value) && divisor.value <= 9.0e15) {
        auto d = static_cast<long long>(divisor.value);
        // is_number_integer() is also true for unsigned values, so these are picked out here. Read
        // as long long, a value above the signed maximum would not keep its magnitude.
        if (value.is_number_unsigned())
            return value.get<unsigned long long>() % static_cast<unsigned long long>(d) == 0;
        return value.get<long long>() % d == 0;
    }
    // Reached by fractional values and fractional divisors. For 0.3 and 0.1 the quotient is
    // 2.9999999999999996, which lies far closer to 3 than the tolerance of about 3e-9, so it
    // passes; 0.35 and 0.1 give about 3.5 and fail. A quotient that overflows to infinity counts
    // as no multiple.
    double quotient = value.get<double>() / divisor.value;
    if (!std::isfinite(quotient))
        return false;
    // Decimal divisors such as 0.01 have no exact binary form: a quotient within a few units of
    // the last place of an integer counts as that integer.
    return std::abs(quotient - std::round(quotient)) <= 1e-9 * std::max(1.0, std::abs(quotient));
}

// A value as the messages show it: its compact JSON (keys in byte order).
std::string json_text(const json& value)
{
    // The replace handler puts the Unicode replacement character where a string holds invalid
    // UTF-8. With the default handler dump() would throw, and building a message would end the
    // whole evaluation.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// "1 item", "2 items"; "1 property", "2 properties".
std::string count_text(std::size_t count, std::string_view one, std::string_view many)
{
    // Only exactly 1 takes the singular, so a count of 0 reads "0 items".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "'a' was", "'a', 'b' were": the unexpected names or items of an "Additional ... are not
// allowed" message.
std::string unexpected_text(const std::vector<std::string>& texts)
{
    // The texts are joined as they come, so callers add the quotes or the JSON form themselves.
    // The verb agrees with the number of texts, not with their content.
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty())
            out += ", ";
        out += text;
    }
    return out + " " + was_were(texts.size());
}

// Walks schema nodes and value together. evaluate() enters a node and counts the depth,
// evaluate_node() applies its keywords and hands type-specific ones to the helpers, and these call
// evaluate() again for subschemas. The `out` pointer chooses the mode on the way down: passing it
// on keeps a subschema's findings, passing nullptr asks only for the outcome. An instance carries
// the depth counter, so each validation uses its own and none may be shared between threads.
class Evaluator {
public:
    // Keeps a reference only, so the compiled tree must outlive the evaluator.
    explicit Evaluator(const CompiledSchema& compiled) : m_compiled(compiled) {}

    // True when `value` conforms to node `idx`; findings go to `out` when it is not null.
    bool evaluate(NodeIndex idx, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        // Subschemas are indices into one node table, which lets a `$ref` point back to an
        // enclosing node without any ownership cycle.
        const Node& node = m_compiled.nodes[idx];
        // Tested before the increment, so 512 evaluations may be open at once and the next one is
        // refused. Every step into a subschema or a reference must come through this method;
        // calling evaluate_node() directly would bypass the limit.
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
    // Always returns false, with or without a list, so that a failed keyword can be written as a
    // single expression inside OSTREL_SCHEMA_CHECK or after `||`.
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

    // The macro above needs locals named `valid` and `out`, and it returns from the function that
    // contains it, so each helper declares its own `valid`. Its do/while form makes it one
    // statement, which is what allows the unbraced if/else chains below.
    bool evaluate_node(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        // A `true` schema short-circuits to success; a `false` one reports at the schema's own
        // location, as there is no keyword to name. Boolean nodes carry nothing else to check.
        if (node.boolean_schema)
            return *node.boolean_schema || report(out, path, node.location, "False schema does not allow " + json_text(value));
        // Returns before any other keyword is looked at, which is how the keywords beside a `$ref`
        // are ignored. Going through evaluate() counts the hop, so a reference that leads to
        // itself runs into the depth limit.
        if (node.ref)
            return evaluate(*node.ref, value, path, out);
        bool valid = true;
        // Builds the pointer of a keyword on demand, so passing keywords cost no string work.
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };

        // A mask of 0 means the schema names no type. A mismatch does not end a collecting run:
        // the checks below still follow, so one value can yield both a type and an enum finding.
        if (node.types != 0 && !type_matches(node.types, value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("type"), json_text(value) + " is not of " + node.types_text));
        if (node.const_value && !json_value_equal(*node.const_value, value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("const"), json_text(*node.const_value) + " was expected"));
        // json_value_equal decides membership, so the comparison follows the same rules as const
        // and uniqueItems. An empty list would match nothing and refuse every value.
        if (node.enum_values) {
            bool listed = false;
            for (const json& allowed : *node.enum_values)
                listed = listed || json_value_equal(allowed, value);
            if (!listed)
                OSTREL_SCHEMA_CHECK(report(out, path, at("enum"),
                                           json_text(value) + " is not one of " + json_text(*node.enum_values)));
        }

        // Keywords for one type do not touch values of another: a schema with only a minLength of
        // 3 accepts the number 5. Null and boolean values have no helper and go straight on to the
        // combinations.
        if (value.is_number())
            OSTREL_SCHEMA_CHECK(evaluate_number(node, value, path, out));
        else if (value.is_string())
            OSTREL_SCHEMA_CHECK(evaluate_string(node, value, path, out));
        else if (value.is_array())
            OSTREL_SCHEMA_CHECK(evaluate_array(node, value, path, out));
        else if (value.is_object())
            OSTREL_SCHEMA_CHECK(evaluate_object(node, value, path, out));

        // Runs for every type of value, after the type-specific keywords, which places the
        // findings of allOf, anyOf and the others last for a node.
        OSTREL_SCHEMA_CHECK(evaluate_combinations(node, value, path, out));
        return valid;
    }

    // Expects a number, which the dispatch in evaluate_node guarantees. The limits are compared as
    // doubles, while the messages quote the limit's stored text.
    bool evaluate_number(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        double number = value.get<double>();
        const std::string shown = json_text(value);
        if (node.multiple_of && !is_multiple_of(value, *node.multiple_of))
            OSTREL_SCHEMA_CHECK(report(out, path, at("multipleOf"),
                                       shown + " is not a multiple of " + node.multiple_of->text));
        // The plain limits are inclusive: with a minimum of 5, the value 5 passes.
        if (node.minimum && number < node.minimum->value)
            OSTREL_SCHEMA_CHECK(report(out, path, at("minimum"), shown + " is less than the minimum of " + node.minimum->text));
        if (node.maximum && number > node.maximum->value)
            OSTREL_SCHEMA_CHECK(report(out, path, at("maximum"),
                                       shown + " is greater than the maximum of " + node.maximum->text));
        // The negated comparison makes equality a fault: with an exclusive minimum of 5, 5 > 5 is
        // false and the value is reported, while 5.1 passes.
        if (node.exclusive_minimum && !(number > node.exclusive_minimum->value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("exclusiveMinimum"),
                                       shown + " is less than or equal to the minimum of " + node.exclusive_minimum->text));
        if (node.exclusive_maximum && !(number < node.exclusive_maximum->value))
            OSTREL_SCHEMA_CHECK(report(out, path, at("exclusiveMaximum"),
                                       shown + " is greater than or equal to the maximum of " + node.exclusive_maximum->text));
        return valid;
    }

    bool evaluate_string(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        // Borrows the string without copying it. get_ref throws for any other type, so this relies
        // on the caller having checked is_string().
        const std::string& text = value.get_ref<const std::string&>();
        // Counting walks the whole string, so it happens once for both limits and not at all when
        // neither is set. Both limits are inclusive: a length equal to one of them passes.
        if (node.min_length || node.max_length) {
            std::size_t length = code_points(text);
            if (node.min_length && length < *node.min_length)
                OSTREL_SCHEMA_CHECK(report(out, path, at("minLength"),
                                           json_text(value) + " is shorter than " +
                                               count_text(*node.min_length, "character", "characters")));
            if (node.max_length && length > *node.max_length)
                OSTREL_SCHEMA_CHECK(report(out, path, at("maxLength"),
                                           json_text(value) + " is longer than " +
                                               count_text(*node.max_length, "character", "characters")));
        }
        // PartialMatch searches anywhere in the text: the pattern "b" accepts "abc", and only
        // "^b$" demands the whole string.
        if (node.pattern && !re2::RE2::PartialMatch(text, *node.pattern->regex))
            OSTREL_SCHEMA_CHECK(report(out, path, at("pattern"),
                                       json_text(value) + " does not match \"" + node.pattern->text + "\""));
        return valid;
    }

    bool evaluate_array(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        // One schema for every item. This form excludes the tuple form, and additionalItems is not
        // consulted here.
        if (node.items) {
            // Each item gets its index appended to the path, so a fault in the third item is
            // located at ".../2".
            for (std::size_t i = 0; i < value.size(); ++i)
                OSTREL_SCHEMA_CHECK(evaluate(*node.items, value[i], append_pointer(path, i), out));
        } else if (node.items_is_tuple) {
            // Stops at the shorter of the two, so an array with fewer items than the tuple passes
            // here; minItems is what demands a length.
            for (std::size_t i = 0; i < value.size() && i < node.tuple_items.size(); ++i)
                OSTREL_SCHEMA_CHECK(evaluate(node.tuple_items[i], value[i], append_pointer(path, i), out));
            // Looked at only beside a tuple. With a tuple of 2 and an array of 4, the items at
            // index 2 and 3 are additional; with an empty tuple all of them are.
            if (node.additional_items && value.size() > node.tuple_items.size()) {
                const Node& extra = m_compiled.nodes[*node.additional_items];
                // boolean_schema is optional, and an empty one does not equal false. So this
                // branch takes the literal `false` schema alone; `true` and object schemas go
                // through evaluate() below.
                if (extra.boolean_schema == false) {
                    // One finding for the array, naming every item past the tuple.
                    std::vector<std::string> items;
                    for (std::size_t i = node.tuple_items.size(); i < value.size(); ++i)
                        items.push_back(json_text(value[i]));
                    OSTREL_SCHEMA_CHECK(report(out, path, extra.location,
                                               "Additional items are not allowed (" + unexpected_text(items) + " unexpected)"));
                } else {
                    for (std::size_t i = node.tuple_items.size(); i < value.size(); ++i)
                        OSTREL_SCHEMA_CHECK(evaluate(*node.additional_items, value[i], append_pointer(path, i), out));
                }
            }
        }
        if (node.min_items && value.size() < *node.min_items)
            OSTREL_SCHEMA_CHECK(report(out, path, at("minItems"),
                                       json_text(value) + " has less than " + count_text(*node.min_items, "item", "items")));
        if (node.max_items && value.size() > *node.max_items)
            OSTREL_SCHEMA_CHECK(report(out, path, at("maxItems"),
                                       json_text(value) + " has more than " + count_text(*node.max_items, "item", "items")));
        if (node.unique_items) {
            // Quadratic, as equality across number forms (1 and 1.0) rules out hashing the dump.
            bool duplicate = false;
            // Compares each pair once and ends both loops at the first match, so an array gives at
            // most one finding: [1, 2, 1.0, 2] stops at items 0 and 2 and never reaches the pair
            // of 2s.
            for (std::size_t i = 0; i < value.size() && !duplicate; ++i)
                for (std::size_t j = i + 1; j < value.size() && !duplicate; ++j)
                    if (json_value_equal(value[i], value[j])) {
                        duplicate = true;
                        OSTREL_SCHEMA_CHECK(report(out, path, at("uniqueItems"), json_text(value) + " has non-unique elements"));
                    }
        }
        // One conforming item is enough and ends the search. The items are tried without a list,
        // since those that do not match are no fault in themselves. An empty array leaves `found`
        // false and fails.
        if (node.contains) {
            bool found = false;
            for (std::size_t i = 0; i < value.size() && !found; ++i)
                found = evaluate(*node.contains, value[i], append_pointer(path, i), nullptr);
            if (!found)
                OSTREL_SCHEMA_CHECK(report(out, path, at("contains"),
                                           "None of " + json_text(value) + " are valid under the given schema"));
        }
        return valid;
    }

    bool evaluate_object(const Node& node, const json& value, const std::string& path, std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        if (node.min_properties && value.size() < *node.min_properties)
            OSTREL_SCHEMA_CHECK(report(out, path, at("minProperties"),
                                       json_text(value) + " has less than " +
                                           count_text(*node.min_properties, "property", "properties")));
        if (node.max_properties && value.size() > *node.max_properties)
            OSTREL_SCHEMA_CHECK(report(out, path, at("maxProperties"),
                                       json_text(value) + " has more than " +
                                           count_text(*node.max_properties, "property", "properties")));
        // Gives one finding per missing name, all located at the object itself, as an absent
        // member has no location of its own. Only presence counts: a member whose value is null
        // satisfies it.
        for (const std::string& name : node.required)
            if (!value.contains(name))
                OSTREL_SCHEMA_CHECK(report(out, path, at("required"), json_text(json(name)) + " is a required property"));
        // Applies only when the triggering member is present. With "a" needing "b" and "c",
        // {"a":1} gives two findings, {"a":1,"b":2} one, and {} none. The trigger's name ends the
        // keyword location, telling which dependency failed.
        for (const auto& [name, names] : node.property_dependencies) {
            if (!value.contains(name))
                continue;
            for (const std::string& needed : names)
                if (!value.contains(needed))
                    OSTREL_SCHEMA_CHECK(report(out, path, append_pointer(at("dependencies"), name),
                                               json_text(json(needed)) + " is a required property"));
        }
        // The dependent schema is applied to the whole object, not to the member that triggers it,
        // hence the unchanged value and path.
        for (const auto& [name, dependency_idx] : node.schema_dependencies)
            if (value.contains(name))
                OSTREL_SCHEMA_CHECK(evaluate(dependency_idx, value, path, out));

        // Spares the walk over the members, and the path built for each, when no keyword looks at
        // them. A new keyword that works on single members must be added to this condition, or it
        // will be skipped for schemas without the others.
        bool checks_members = !node.properties.empty() || !node.pattern_properties.empty() ||
            node.additional_properties || node.property_names;
        if (!checks_members)
            return valid;
        std::vector<std::string> unexpected; // members that additionalProperties: false refuses
        for (const auto& [name, member] : value.items()) {
            std::string member_path = append_pointer(path, name);
            // Records whether a property or a pattern claimed the member, whatever the outcome of
            // its check. A named member with a faulty value is therefore not reported a second
            // time as additional.
            bool named = false;
            for (const auto& [property, property_idx] : node.properties) {
                if (property != name)
                    continue;
                named = true;
                OSTREL_SCHEMA_CHECK(evaluate(property_idx, member, member_path, out));
            }
            // Not an alternative to the loop above: a member that is listed by name and also
            // matches patterns must satisfy all of those schemas.
            for (const auto& [pattern, pattern_idx] : node.pattern_properties) {
                if (!re2::RE2::PartialMatch(name, *pattern.regex))
                    continue;
                named = true;
                OSTREL_SCHEMA_CHECK(evaluate(pattern_idx, member, member_path, out));
            }
            // With "a" as the only property and additionalProperties false, {"a":1,"b":2,"c":3}
            // puts 'b' and 'c' into `unexpected`, and a single finding after the loop names both.
            // Any other schema is applied to the member directly.
            if (!named && node.additional_properties) {
                const Node& extra = m_compiled.nodes[*node.additional_properties];
                if (extra.boolean_schema == false)
                    unexpected.push_back("'" + name + "'");
                else
                    OSTREL_SCHEMA_CHECK(evaluate(*node.additional_properties, member, member_path, out));
            }
            if (node.property_names) {
                // The name's own first fault says what is wrong with it.
                std::vector<SchemaFinding> name_findings;
                // The name is checked as a JSON string value, so string keywords such as pattern
                // and maxLength work on it. It gets a list of its own even when `out` is null;
                // only the first message is passed on, under the location of propertyNames.
                if (!evaluate(*node.property_names, json(name), member_path, &name_findings))
                    OSTREL_SCHEMA_CHECK(report(out, member_path, at("propertyNames"),
                                               name_findings.empty() ? json_text(json(name)) + " is not a valid property name"
                                                                     : std::move(name_findings.front().message)));
            }
        }
        // Comes after the loop so that all names are known; this finding therefore follows those
        // of the members. Its keyword location is that of the refusing `false` schema.
        if (!unexpected.empty())
            OSTREL_SCHEMA_CHECK(report(out, path, m_compiled.nodes[*node.additional_properties].location,
                                       "Additional properties are not allowed (" + unexpected_text(unexpected) + " unexpected)"));
        return valid;
    }

    // The keywords here apply schemas to the same value at the same path, without descending into
    // it. Branches whose failure is a failure of the value get `out`; those that are merely tried
    // get nullptr, so their findings never reach the caller.
    bool evaluate_combinations(const Node& node, const json& value, const std::string& path,
                               std::vector<SchemaFinding>* out)
    {
        bool valid = true;
        auto at = [&](std::string_view keyword) { return append_pointer(node.location, keyword); };
        // The condition only selects a branch; its failure is no fault. Without a branch for the
        // outcome the value passes, and without an `if` both then and else have no effect.
        if (node.if_schema) {
            if (evaluate(*node.if_schema, value, path, nullptr)) {
                if (node.then_schema)
                    OSTREL_SCHEMA_CHECK(evaluate(*node.then_schema, value, path, out));
            } else if (node.else_schema) {
                OSTREL_SCHEMA_CHECK(evaluate(*node.else_schema, value, path, out));
            }
        }
        // Each branch must hold, so its findings are passed on as they are and no extra finding is
        // made for allOf itself.
        for (NodeIndex branch : node.all_of)
            OSTREL_SCHEMA_CHECK(evaluate(branch, value, path, out));
        // An empty list stands for an absent keyword. Trying ends at the first branch that accepts
        // the value.
        if (!node.any_of.empty()) {
            bool any = false;
            for (std::size_t i = 0; i < node.any_of.size() && !any; ++i)
                any = evaluate(node.any_of[i], value, path, nullptr);
            if (!any)
                OSTREL_SCHEMA_CHECK(report(out, path, at("anyOf"),
                                           json_text(value) + " is not valid under any of the schemas listed in the 'anyOf' keyword"));
        }
        if (!node.one_of.empty()) {
            std::vector<std::size_t> matched;
            // Two matches already settle the outcome, so the search ends there: if branches 0 and
            // 2 of four accept the value, branch 3 is not tried.
            for (std::size_t i = 0; i < node.one_of.size() && matched.size() < 2; ++i)
                if (evaluate(node.one_of[i], value, path, nullptr))
                    matched.push_back(i);
            if (matched.empty())
                OSTREL_SCHEMA_CHECK(report(out, path, at("oneOf"),
                                           json_text(value) + " is not valid under any of the schemas listed in the 'oneOf' keyword"));
            else if (matched.size() > 1)
                OSTREL_SCHEMA_CHECK(report(out, path, at("oneOf"),
                                           json_text(value) + " is valid under more than one of the schemas listed in the 'oneOf' keyword"));
        }
        // A match is the fault here. The evaluation inside yields no findings, so the message
        // shows the refused schema's text instead.
        if (node.not_schema && evaluate(*node.not_schema, value, path, nullptr))
            OSTREL_SCHEMA_CHECK(report(out, path, at("not"), node.not_schema_text + " is not allowed for " + json_text(value)));
        return valid;
    }

#undef OSTREL_SCHEMA_CHECK

    const CompiledSchema& m_compiled;
    // Number of evaluate() calls now open, raised and lowered in pairs, so siblings do not add up:
    // an array of 1000 items uses one level for each item in turn.
    int m_depth = 0;
};

} // namespace

// Node 0 is the root of the compiled tree, and the empty path stands for the whole value. The
// evaluator is made anew for each call, so the method keeps no state in the validator.
std::vector<SchemaFinding> SchemaValidator::validate(const nlohmann::json& instance) const
{
    std::vector<SchemaFinding> findings;
    Evaluator(*m_compiled).evaluate(0, instance, "", &findings);
    return findings;
}

// Converts to the sorted form first, so the findings come in the same order however the members of
// `instance` were arranged.
std::vector<SchemaFinding> SchemaValidator::validate(const nlohmann::ordered_json& instance) const
{
    return validate(to_sorted_json(instance));
}

// The null list is what selects the early stop; the outcome is the same as an empty result from
// validate().
bool SchemaValidator::is_valid(const nlohmann::json& instance) const
{
    return Evaluator(*m_compiled).evaluate(0, instance, "", nullptr);
}

// Copies recursively. The sorting comes from json itself, which keeps object members in a map
// ordered by key; array items keep their order.
nlohmann::json to_sorted_json(const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
        // Starts from an explicit object, as a default-constructed json is null and an empty {}
        // would come out as null. The array case does the same.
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
    // Signed and unsigned integers are copied as their own types, so values above the signed
    // 64-bit maximum stay exact and no integer turns into a double.
    case nlohmann::ordered_json::value_t::number_unsigned: return value.get<std::uint64_t>();
    case nlohmann::ordered_json::value_t::number_float: return value.get<double>();
    // Null arrives here, and nullptr converts to a JSON null.
    default: return nullptr;
    }
}

} // namespace ostrel::json_schema
