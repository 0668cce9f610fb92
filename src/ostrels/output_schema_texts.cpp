// The built-in output schemas, as the model is given them (after parsing, so the layout and the
// member order here never reach a model).

#include "ostrels/output_schema.hpp"

namespace ostrel {

// The answer is a bare array, with no object around it, unlike the other built-in schemas. There
// is no minimum length, so [] is a valid answer, and an item that is a number or an object is not.
const std::string_view kListSchemaText = R"json({
  "type": "array",
  "items": { "type": "string" }
})json";

// Every property is required and further ones are refused at all three object levels, so a new
// property has to be added to `properties` and `required` together. An answer without notes is
// {"annotations":[]}. `target` says how the place is named: by a `pattern` or by a `heading`, with
// its text.
const std::string_view kAnnotationsSchemaText = R"json({
  "type": "object",
  "additionalProperties": false,
  "required": ["annotations"],
  "properties": {
    "annotations": {
      "type": "array",
      "items": {
        "type": "object",
        "additionalProperties": false,
        "required": ["target", "note"],
        "properties": {
          "target": {
            "type": "object",
            "additionalProperties": false,
            "required": ["type", "text"],
            "properties": {
              "type": { "type": "string", "enum": ["pattern", "heading"] },
              "text": { "type": "string" }
            }
          },
          "note": { "type": "string" }
        }
      }
    }
  }
})json";

// The overall status can be green, but a single assessment only red or yellow, so a passage
// without concerns has no entry of its own. Nothing ties the two together: green beside a red
// assessment still fits the schema. `severity` is any number, without bounds, so code that needs a
// range must check it itself. The category `missing` is allowed here too, although this form has
// no `missing_clauses` list.
const std::string_view kTrafficLightSchemaText = R"json({
  "type": "object",
  "additionalProperties": false,
  "required": ["overall_status", "summary", "assessments"],
  "properties": {
    "overall_status": { "type": "string", "enum": ["green", "yellow", "red"] },
    "summary": { "type": "string" },
    "assessments": {
      "type": "array",
      "items": {
        "type": "object",
        "additionalProperties": false,
        "required": ["status", "target", "reason", "category", "severity"],
        "properties": {
          "status": { "type": "string", "enum": ["red", "yellow"] },
          "target": {
            "type": "object",
            "additionalProperties": false,
            "required": ["type", "text"],
            "properties": {
              "type": { "type": "string", "enum": ["pattern", "heading"] },
              "text": { "type": "string" }
            }
          },
          "reason": { "type": "string" },
          "category": {
            "type": "string",
            "enum": ["liability", "termination", "ip", "compliance", "ambiguity", "missing", "financial"]
          },
          "severity": { "type": "number" }
        }
      }
    }
  }
})json";

// Repeats the whole traffic-light schema and adds one list, so a change to the shared part, such
// as a new category, has to be made in both texts. `missing_clauses` is required: a document that
// lacks nothing is answered with [], not by leaving the member out. Its entries carry no target,
// only the clause and the reason.
const std::string_view kTrafficLightMissingClausesSchemaText = R"json({
  "type": "object",
  "additionalProperties": false,
  "required": ["overall_status", "summary", "assessments", "missing_clauses"],
  "properties": {
    "overall_status": { "type": "string", "enum": ["green", "yellow", "red"] },
    "summary": { "type": "string" },
    "assessments": {
      "type": "array",
      "items": {
        "type": "object",
        "additionalProperties": false,
        "required": ["status", "target", "reason", "category", "severity"],
        "properties": {
          "status": { "type": "string", "enum": ["red", "yellow"] },
          "target": {
            "type": "object",
            "additionalProperties": false,
            "required": ["type", "text"],
            "properties": {
              "type": { "type": "string", "enum": ["pattern", "heading"] },
              "text": { "type": "string" }
            }
          },
          "reason": { "type": "string" },
          "category": {
            "type": "string",
            "enum": ["liability", "termination", "ip", "compliance", "ambiguity", "missing", "financial"]
          },
          "severity": { "type": "number" }
        }
      }
    },
    "missing_clauses": {
      "type": "array",
      "items": {
        "type": "object",
        "additionalProperties": false,
        "required": ["clause", "reason"],
        "properties": {
          "clause": { "type": "string" },
          "reason": { "type": "string" }
        }
      }
    }
  }
})json";

// playbook_findings_schema looks up `position` by its path from the root, so renaming or moving
// `findings`, `items` or `position` ends the limit to the call's ids without an error. For the ids
// p01 and p02 the field becomes {"enum":["p01","p02"],"type":"string"}. The schema does not
// enforce one entry per position: a repeated or left-out id still fits. `reason` ends at 400
// characters, while `quote` has no limit. The title and description stay in the parsed value, so
// their wording is part of what is sent.
const std::string_view kPlaybookFindingsSchemaText = R"json({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "title": "Playbook Check: one call's findings (ADR-0030)",
  "description": "The answer of one map call: exactly one entry per playbook position given in this call. `position` is the position's short id (p01, p02, ...); the engine replaces this field's schema with an enum of the call's ids. The verdict names are those of the map prompt; the reduce step maps them to aligned, fallback or deviation and drops not_in_section. This is not the result shape: the reduce step turns the findings of all calls into the playbook_verdicts result.",
  "type": "object",
  "required": ["findings"],
  "additionalProperties": false,
  "properties": {
    "findings": {
      "type": "array",
      "items": {
        "type": "object",
        "required": ["position", "verdict", "quote", "reason"],
        "additionalProperties": false,
        "properties": {
          "position": { "type": "string" },
          "verdict": {
            "type": "string",
            "enum": ["meets_preferred", "meets_acceptable", "meets_neither", "not_in_section"]
          },
          "quote": { "type": "string" },
          "reason": { "type": "string", "maxLength": 400 }
        }
      }
    }
  }
})json";

} // namespace ostrel
