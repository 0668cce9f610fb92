#pragma once

// The JSON Schema validator of the system: a schema document is compiled once into a read-only
// tree (patterns compiled by RE2, `$ref` targets resolved to their nodes) and then validates any
// number of values, from any number of threads, without locking.
//
// What it follows (draft-07 semantics, also for documents that name no "$schema"):
// - the validation keywords of draft-07: type, enum, const, multipleOf, maximum,
//   exclusiveMaximum, minimum, exclusiveMinimum, maxLength, minLength, pattern, items,
//   additionalItems, maxItems, minItems, uniqueItems, contains, maxProperties, minProperties,
//   required, properties, patternProperties, additionalProperties, dependencies, propertyNames,
//   if/then/else, allOf, anyOf, oneOf, not, and boolean schemas; other keywords (title,
//   description, default, format, examples, $comment, ...) are annotations and never checked or
//   filled in;
// - `$ref` names a part of the same document by a JSON pointer fragment ("#", "#/$defs/x",
//   "#/definitions/x", any other location), optionally behind the document's own root "$id"; as
//   in draft-07, the keywords beside a `$ref` are ignored;
// - an integer is any number with no fraction, so 1.0 is an integer;
// - lengths of strings count code points, not bytes;
// - patterns are RE2 expressions searched anywhere in the string (RE2 runs in linear time, so no
//   input can make a pattern run away or overflow the stack); a pattern that RE2 cannot compile
//   fails the compilation.
// What it refuses at compile time: a "$schema" naming another draft, references to other
// documents, fragments that are not JSON pointers or point at nothing, and keywords whose value
// has the wrong form. New keywords are added to the compiler (schema_compile.cpp) and to the
// evaluator (schema_evaluate.cpp) side by side.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::json_schema {

// One way in which a value fails its schema.
struct SchemaFinding {
    // RFC 6901 pointer of the offending value inside the validated value ("" for the whole value).
    std::string instance_location;
    // RFC 6901 pointer of the keyword that failed inside the schema document, as reached (through
    // a `$ref`, the location of the keyword in the referenced part).
    std::string keyword_location;
    // What is wrong, in a sentence without the location that begins, for most keywords, with the
    // offending value as compact JSON (keys in byte order):
    //   "" is shorter than 1 character            1.5 is not of type "integer"
    //   "name" is a required property             3 is greater than the maximum of 2
    //   {"options":[],"type":"select"} is not valid under any of the schemas listed in the 'oneOf' keyword
    //   Additional properties are not allowed ('a', 'b' were unexpected)
    std::string message;
};

struct CompiledSchema;

class SchemaValidator {
public:
    // Compiles `schema` (an object or a boolean). Fails with "invalid schema at <pointer>: ..."
    // for a keyword of the wrong form, and with a sentence naming the draft, the reference or
    // the pattern that cannot be used.
    static Result<SchemaValidator> compile(const nlohmann::json& schema);

    // The findings for `instance`, in the order of evaluation (the keywords of a schema in a fixed
    // order, object members in key order, array items in order); empty when it conforms. Inside
    // anyOf, oneOf, not and if, only the outcome of a branch counts: one finding for the keyword,
    // none from inside its branches. Members that "additionalProperties": false refuses give one
    // finding at their object, items past a tuple that "additionalItems": false refuses one at
    // their array.
    std::vector<SchemaFinding> validate(const nlohmann::json& instance) const;
    std::vector<SchemaFinding> validate(const nlohmann::ordered_json& instance) const;

    // True when `instance` conforms; stops at the first fault.
    bool is_valid(const nlohmann::json& instance) const;

private:
    explicit SchemaValidator(std::shared_ptr<const CompiledSchema> compiled) : m_compiled(std::move(compiled)) {}

    // Shared by the copies of this validator: the compiled tree never changes after compile().
    std::shared_ptr<const CompiledSchema> m_compiled;
};

// The same value as a sorted-key JSON value (the validator's own form), numbers kept as they are.
nlohmann::json to_sorted_json(const nlohmann::ordered_json& value);

} // namespace ostrel::json_schema
