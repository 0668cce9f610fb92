// Compilation of a schema document into the node tree of compiled_schema.hpp. Every schema is
// compiled once per location: a `$ref` to a location already compiled (the root, a definition
// used twice) reuses its node, which is also how recursive schemas end.

#include <cmath>
#include <map>

#include "json_schema/compiled_schema.hpp"
#include "json_schema/json_pointer.hpp"
#include "json_schema/schema_validator.hpp"

namespace ostrel::json_schema {

namespace {

using json = nlohmann::json;

// Matches the whole text, so the accepted spellings are http or https, with or without the empty
// fragment at the end.
bool is_draft07_uri(const std::string& uri)
{
    return uri == "http://json-schema.org/draft-07/schema#" || uri == "http://json-schema.org/draft-07/schema" ||
        uri == "https://json-schema.org/draft-07/schema#" || uri == "https://json-schema.org/draft-07/schema";
}

// Brings "$id" into the form that reference_target compares with: "$id" "a.json#" is kept as
// "a.json", which is also the part before "#" in the reference "a.json#/definitions/x".
std::string without_empty_fragment(std::string uri)
{
    if (!uri.empty() && uri.back() == '#')
        uri.pop_back();
    return uri;
}

// The text of a number as the schema writes it, for messages: 2 rather than 2.000000.
std::string number_text(const json& value)
{
    return value.dump();
}

// Compiles one document in two alternating steps: compile_at turns a schema and its subschemas
// into nodes and only notes the references it meets, then run takes the noted references one by
// one and compiles their targets, which may note more. Nodes are addressed by index throughout,
// because the vector that holds them moves when it grows. An object serves for one run, as run
// moves the result out.
class Compiler {
public:
    explicit Compiler(const json& document) : m_document(document)
    {
        if (document.is_object()) {
            auto id = document.find("$id");
            // An "$id" that is not a string is passed over; m_root_id then stays empty and only
            // references that begin with "#" or are empty can be followed.
            if (id != document.end() && id->is_string())
                m_root_id = without_empty_fragment(id->get<std::string>());
        }
    }

    Result<CompiledSchema> run()
    {
        if (m_document.is_object()) {
            auto draft = m_document.find("$schema");
            if (draft != m_document.end()) {
                if (!draft->is_string())
                    return invalid("", "\"$schema\" must be a string");
                if (!is_draft07_uri(draft->get<std::string>()))
                    return fail("unsupported JSON Schema draft: ", draft->get<std::string>(),
                                " (draft-07 is supported)");
            }
        }
        // The root goes first so that it becomes nodes[0].
        OSTREL_TRY(compile_at("", m_document));
        // Definitions are compiled only when a reference names them, since compile_keywords does
        // not read "definitions". The loop ends because a location is compiled once: for a root
        // whose property "next" is {"$ref": "#"}, the root is node 0 and "next" is node 1, and
        // compile_at("") finds node 0 again, so node 1 refers to 0 and nothing new is noted.
        while (!m_pending_refs.empty()) {
            // The entry is moved out before it is popped, as compile_at below may append to the
            // same vector.
            auto [node_idx, target] = std::move(m_pending_refs.back());
            m_pending_refs.pop_back();
            const json* target_schema = resolve_pointer(m_document, target);
            if (target_schema == nullptr)
                return fail("invalid schema at ", m_out.nodes[node_idx].location, "/$ref: the reference #", target,
                            " points at nothing");
            // The target index is held in a local before the node is looked up, since compiling
            // the target may reallocate the nodes.
            NodeIndex target_idx = OSTREL_TRY(compile_at(target, *target_schema));
            m_out.nodes[node_idx].ref = target_idx;
        }
        return std::move(m_out);
    }

private:
    // The empty location is the pointer of the whole document and would leave a gap in the
    // message, so it is written out as "the root".
    static Unexpected invalid(const std::string& location, std::string_view what)
    {
        return fail("invalid schema at ", location.empty() ? std::string("the root") : location, ": ", what);
    }

    Result<NodeIndex> compile_at(const std::string& location, const json& schema)
    {
        // A subschema may already have been compiled as the target of a reference; when its parent
        // is compiled later, the parent gets that same node.
        if (auto known = m_by_location.find(location); known != m_by_location.end())
            return known->second;
        NodeIndex idx = m_out.nodes.size();
        // The node is added and registered before its content is read, so a parent has a lower
        // index than the subschemas first compiled beneath it. The other fields keep their
        // defaults, which stand for absent keywords.
        m_out.nodes.push_back(Node{.location = location});
        m_by_location.emplace(location, idx);
        if (schema.is_boolean()) {
            m_out.nodes[idx].boolean_schema = schema.get<bool>();
            return idx;
        }
        if (!schema.is_object())
            return invalid(location, "a schema must be an object or a boolean");
        if (auto ref = schema.find("$ref"); ref != schema.end()) {
            if (!ref->is_string())
                return invalid(location, "\"$ref\" must be a string");
            std::string target = OSTREL_TRY(reference_target(location, ref->get<std::string>()));
            // Left for run to resolve: the target may lie in a part of the document that has not
            // been compiled yet, and following it here would make a chain of references nest
            // calls.
            m_pending_refs.emplace_back(idx, std::move(target));
            return idx; // the keywords beside a reference do not apply
        }
        OSTREL_TRY_VOID(compile_keywords(idx, location, schema));
        return idx;
    }

    // The canonical pointer that a reference names, or the refusal of a reference this validator
    // cannot follow.
    Result<std::string> reference_target(const std::string& location, const std::string& ref)
    {
        // Without a "#" the whole text is the base and the fragment is empty, so a reference equal
        // to the root's "$id" names the root, just as "#" does.
        std::size_t hash = ref.find('#');
        std::string base = ref.substr(0, hash);
        std::string fragment = hash == std::string::npos ? std::string() : ref.substr(hash + 1);
        if (!base.empty() && base != m_root_id)
            return fail("invalid schema at ", location, "/$ref: references to other documents are not supported: ", ref);
        std::string pointer = OSTREL_TRY(decode_fragment(fragment));
        // Refuses plain names such as "#item" with a message of their own, before split_pointer
        // would reject them as malformed pointers.
        if (!pointer.empty() && pointer.front() != '/')
            return fail("invalid schema at ", location, "/$ref: only JSON pointer references are supported: ", ref);
        auto tokens = split_pointer(pointer);
        if (!tokens)
            return fail("invalid schema at ", location, "/$ref: ", tokens.error().message());
        // Put together with append_pointer, as the locations of compiled schemas are, so that it
        // can serve as a key of m_by_location: "#/definitions/a%20b" gives "/definitions/a b", the
        // location under which that schema is registered.
        std::string canonical;
        for (const std::string& token : *tokens)
            canonical = append_pointer(canonical, token);
        return canonical;
    }

    Result<NodeIndex> subschema(const std::string& location, const json& schema, std::string_view keyword)
    {
        return compile_at(append_pointer(location, keyword), schema);
    }

    // Takes the location of the enclosing schema and adds the keyword itself for the message, as
    // number_value and schema_list do.
    static Result<std::size_t> count_value(const std::string& location, const json& value, std::string_view keyword)
    {
        // A schema built in code holds a signed integer where parsed text holds an unsigned one.
        const bool counted = value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
        // A float without a fractional part counts as an integer, so 3.0 is read as 3, while 2.5
        // and -1 are refused.
        const bool whole = counted ||
            (value.is_number_float() && value.get<double>() >= 0 && std::floor(value.get<double>()) == value.get<double>());
        if (!whole)
            return invalid(append_pointer(location, keyword), "must be a non-negative integer");
        return counted ? value.get<std::size_t>() : static_cast<std::size_t>(value.get<double>());
    }

    static Result<NumberLimit> number_value(const std::string& location, const json& value, std::string_view keyword)
    {
        if (!value.is_number())
            return invalid(append_pointer(location, keyword), "must be a number");
        return NumberLimit{.value = value.get<double>(), .text = number_text(value)};
    }

    // The location passed in already includes the keyword or the pattern's own entry. RE2 has its
    // own syntax, without lookahead or backreferences, so a pattern that uses these is refused
    // here and not during validation.
    static Result<CompiledPattern> pattern_value(const std::string& location, const std::string& text)
    {
        re2::RE2::Options options;
        // RE2 would otherwise write a bad pattern to its log; here the error goes into the result
        // instead.
        options.set_log_errors(false);
        auto regex = std::make_shared<const re2::RE2>(text, options);
        if (!regex->ok())
            return invalid(location, "the pattern " + text + " cannot be compiled: " + regex->error());
        return CompiledPattern{.text = text, .regex = std::move(regex)};
    }

    Result<std::vector<NodeIndex>> schema_list(const std::string& location, const json& value, std::string_view keyword)
    {
        std::string list_location = append_pointer(location, keyword);
        // An empty list is an error for "allOf", "anyOf" and "oneOf". The array form of "items"
        // may be empty and is therefore not read through this method.
        if (!value.is_array() || value.empty())
            return invalid(list_location, "must be a non-empty array of schemas");
        std::vector<NodeIndex> out;
        for (std::size_t i = 0; i < value.size(); ++i)
            out.push_back(OSTREL_TRY(compile_at(append_pointer(list_location, i), value[i])));
        return out;
    }

    // Expects the full location, keyword included. An empty array is accepted and gives an empty
    // list; one item that is not a string refuses the whole list.
    static Result<std::vector<std::string>> string_list(const std::string& location, const json& value)
    {
        if (!value.is_array())
            return invalid(location, "must be an array of strings");
        std::vector<std::string> out;
        for (const json& item : value) {
            if (!item.is_string())
                return invalid(location, "must be an array of strings");
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    // Joins the named types into one mask: ["integer", "string"] gives 64 | 32 = 96. A name given
    // twice sets the same bit again and changes nothing.
    static Result<std::uint8_t> type_bits(const std::string& location, const json& value)
    {
        auto one = [&](const json& name) -> Result<std::uint8_t> {
            static const std::map<std::string, std::uint8_t, std::less<>> bits = {
                {"null", kTypeNull},     {"boolean", kTypeBoolean}, {"object", kTypeObject}, {"array", kTypeArray},
                {"number", kTypeNumber}, {"string", kTypeString},   {"integer", kTypeInteger}};
            if (name.is_string())
                if (auto found = bits.find(name.get<std::string>()); found != bits.end())
                    return found->second;
            return invalid(append_pointer(location, "type"), "must name JSON types (null, boolean, object, array, number, string, integer)");
        };
        if (!value.is_array())
            return one(value);
        std::uint8_t out = 0;
        for (const json& name : value)
            out |= OSTREL_TRY(one(name));
        // Only an empty array gets here with no bit set. It has to be refused, because 0 in a node
        // stands for a missing "type" and would let every type pass.
        if (out == 0)
            return invalid(append_pointer(location, "type"), "must name at least one type");
        return out;
    }

    // `type "string"`, or `types "integer", "string"` in the schema's order, for the message.
    static std::string types_text(const json& value)
    {
        // dump supplies the quotes around a name. type_bits has run before, so the value is known
        // to be a type name or a non-empty array of them.
        if (!value.is_array())
            return "type " + value.dump();
        std::string out;
        for (const json& name : value)
            out += (out.empty() ? "" : ", ") + name.dump();
        return (value.size() == 1 ? "type " : "types ") + out;
    }

    // Fills the node at idx from the keywords it knows; others are ignored without an error. The
    // first malformed keyword ends the whole compilation, so a half-filled node does not reach a
    // validator.
    Result<void> compile_keywords(NodeIndex idx, const std::string& location, const json& schema)
    {
        auto node = [&]() -> Node& { return m_out.nodes[idx]; }; // the vector grows while children compile
        // Null means that the keyword is absent. A keyword whose value is JSON null gives a
        // pointer to that value, so "const": null is kept as a real constraint.
        auto get = [&](std::string_view keyword) -> const json* {
            auto found = schema.find(keyword);
            return found == schema.end() ? nullptr : &*found;
        };

        if (const json* v = get("type")) {
            node().types = OSTREL_TRY(type_bits(location, *v));
            node().types_text = types_text(*v);
        }
        if (const json* v = get("enum")) {
            if (!v->is_array())
                return invalid(append_pointer(location, "enum"), "must be an array");
            node().enum_values = *v;
        }
        if (const json* v = get("const"))
            node().const_value = *v;

        if (const json* v = get("multipleOf")) {
            NumberLimit limit = OSTREL_TRY(number_value(location, *v, "multipleOf"));
            // Written as a negation so that NaN, for which every comparison is false, is refused
            // along with zero and negative numbers.
            if (!(limit.value > 0))
                return invalid(append_pointer(location, "multipleOf"), "must be greater than 0");
            node().multiple_of = limit;
        }
        if (const json* v = get("minimum"))
            node().minimum = OSTREL_TRY(number_value(location, *v, "minimum"));
        if (const json* v = get("maximum"))
            node().maximum = OSTREL_TRY(number_value(location, *v, "maximum"));
        if (const json* v = get("exclusiveMinimum"))
            node().exclusive_minimum = OSTREL_TRY(number_value(location, *v, "exclusiveMinimum"));
        if (const json* v = get("exclusiveMaximum"))
            node().exclusive_maximum = OSTREL_TRY(number_value(location, *v, "exclusiveMaximum"));

        if (const json* v = get("minLength"))
            node().min_length = OSTREL_TRY(count_value(location, *v, "minLength"));
        if (const json* v = get("maxLength"))
            node().max_length = OSTREL_TRY(count_value(location, *v, "maxLength"));
        if (const json* v = get("pattern")) {
            if (!v->is_string())
                return invalid(append_pointer(location, "pattern"), "must be a string");
            node().pattern = OSTREL_TRY(pattern_value(append_pointer(location, "pattern"), v->get<std::string>()));
        }

        if (const json* v = get("items")) {
            if (v->is_array()) {
                std::string list_location = append_pointer(location, "items");
                // Collected in a local, as a reference to the node's own vector could dangle once
                // a child is compiled.
                std::vector<NodeIndex> tuple;
                for (std::size_t i = 0; i < v->size(); ++i)
                    tuple.push_back(OSTREL_TRY(compile_at(append_pointer(list_location, i), (*v)[i])));
                node().tuple_items = std::move(tuple);
                // Tells an empty "items" array from a missing "items", since tuple_items is empty
                // in both cases.
                node().items_is_tuple = true;
                // Read only beside the array form; next to a single "items" schema the keyword is
                // neither compiled nor checked.
                if (const json* extra = get("additionalItems"))
                    node().additional_items = OSTREL_TRY(subschema(location, *extra, "additionalItems"));
            } else {
                // In an assignment C++ evaluates the right side first, so node() is called after
                // the subschema has been compiled and gives the element's current address. The
                // other assignments of this shape rely on the same order.
                node().items = OSTREL_TRY(subschema(location, *v, "items"));
            }
        }
        if (const json* v = get("minItems"))
            node().min_items = OSTREL_TRY(count_value(location, *v, "minItems"));
        if (const json* v = get("maxItems"))
            node().max_items = OSTREL_TRY(count_value(location, *v, "maxItems"));
        if (const json* v = get("uniqueItems")) {
            if (!v->is_boolean())
                return invalid(append_pointer(location, "uniqueItems"), "must be a boolean");
            node().unique_items = v->get<bool>();
        }
        if (const json* v = get("contains"))
            node().contains = OSTREL_TRY(subschema(location, *v, "contains"));

        if (const json* v = get("minProperties"))
            node().min_properties = OSTREL_TRY(count_value(location, *v, "minProperties"));
        if (const json* v = get("maxProperties"))
            node().max_properties = OSTREL_TRY(count_value(location, *v, "maxProperties"));
        if (const json* v = get("required"))
            node().required = OSTREL_TRY(string_list(append_pointer(location, "required"), *v));
        if (const json* v = get("properties")) {
            std::string map_location = append_pointer(location, "properties");
            if (!v->is_object())
                return invalid(map_location, "must be an object of schemas");
            std::vector<std::pair<std::string, NodeIndex>> properties;
            // The name is escaped in the location: property "a/b" is compiled at
            // "/properties/a~1b", so a reference to "#/properties/a~1b" arrives at the same node.
            for (const auto& [name, property_schema] : v->items())
                properties.emplace_back(name, OSTREL_TRY(compile_at(append_pointer(map_location, name), property_schema)));
            node().properties = std::move(properties);
        }
        if (const json* v = get("patternProperties")) {
            std::string map_location = append_pointer(location, "patternProperties");
            if (!v->is_object())
                return invalid(map_location, "must be an object of schemas");
            std::vector<std::pair<CompiledPattern, NodeIndex>> patterns;
            for (const auto& [text, property_schema] : v->items()) {
                std::string entry_location = append_pointer(map_location, text);
                // The member name is both the regular expression and the last token of the
                // location, so a bad pattern is reported at its own entry.
                CompiledPattern pattern = OSTREL_TRY(pattern_value(entry_location, text));
                patterns.emplace_back(std::move(pattern), OSTREL_TRY(compile_at(entry_location, property_schema)));
            }
            node().pattern_properties = std::move(patterns);
        }
        // The common value false needs no case of its own: compile_at makes a boolean node of it.
        if (const json* v = get("additionalProperties"))
            node().additional_properties = OSTREL_TRY(subschema(location, *v, "additionalProperties"));
        if (const json* v = get("dependencies")) {
            std::string map_location = append_pointer(location, "dependencies");
            if (!v->is_object())
                return invalid(map_location, "must be an object");
            for (const auto& [name, dependency] : v->items()) {
                std::string entry_location = append_pointer(map_location, name);
                // The form of an entry decides its list: {"a": ["b"]} goes to
                // property_dependencies as names, {"a": {"required": ["b"]}} to
                // schema_dependencies as a compiled schema.
                if (dependency.is_array()) {
                    auto names = OSTREL_TRY(string_list(entry_location, dependency));
                    node().property_dependencies.emplace_back(name, std::move(names));
                } else {
                    // The index is needed in a local here. In a member call node() is evaluated
                    // before the arguments, so compiling inside emplace_back could leave it
                    // working on a list in memory already given up.
                    NodeIndex dependency_idx = OSTREL_TRY(compile_at(entry_location, dependency));
                    node().schema_dependencies.emplace_back(name, dependency_idx);
                }
            }
        }
        if (const json* v = get("propertyNames"))
            node().property_names = OSTREL_TRY(subschema(location, *v, "propertyNames"));

        // Without "if" the other two keywords have no effect, so they are left uncompiled and
        // their content is not checked.
        if (const json* v = get("if")) {
            node().if_schema = OSTREL_TRY(subschema(location, *v, "if"));
            if (const json* then_value = get("then"))
                node().then_schema = OSTREL_TRY(subschema(location, *then_value, "then"));
            if (const json* else_value = get("else"))
                node().else_schema = OSTREL_TRY(subschema(location, *else_value, "else"));
        }
        if (const json* v = get("allOf"))
            node().all_of = OSTREL_TRY(schema_list(location, *v, "allOf"));
        if (const json* v = get("anyOf"))
            node().any_of = OSTREL_TRY(schema_list(location, *v, "anyOf"));
        if (const json* v = get("oneOf"))
            node().one_of = OSTREL_TRY(schema_list(location, *v, "oneOf"));
        if (const json* v = get("not")) {
            node().not_schema = OSTREL_TRY(subschema(location, *v, "not"));
            // Invalid UTF-8 in the schema is replaced in this text; the default handling of dump
            // would throw.
            node().not_schema_text = v->dump(-1, ' ', false, json::error_handler_t::replace);
        }
        return ok();
    }

    // Borrowed, so the document has to outlive the compiler. The nodes hold copies and do not
    // point into it.
    const json& m_document;
    std::string m_root_id;
    CompiledSchema m_out;
    // Maps the canonical pointer of a schema to its node, "" being the root.
    std::map<std::string, NodeIndex> m_by_location;
    // Nodes whose ref is still unset, with the canonical pointer each one names; empty when run
    // succeeds.
    std::vector<std::pair<NodeIndex, std::string>> m_pending_refs;
};

} // namespace

Result<SchemaValidator> SchemaValidator::compile(const nlohmann::json& schema)
{
    // The compiled form owns all its data, so the validator does not depend on schema once this
    // returns.
    CompiledSchema compiled = OSTREL_TRY(Compiler(schema).run());
    return SchemaValidator(std::make_shared<const CompiledSchema>(std::move(compiled)));
}

} // namespace ostrel::json_schema
