// The definitions of the four annotation tools: what the model is told about each.

#include "chat_tools/tool_catalogue.hpp"

#include "chat_tools/annotation_tools.hpp"
#include "chat_tools/tool_dispatch.hpp"

namespace ostrel::chat_tools {

namespace {

using nlohmann::json;

// Builds the schema of an object. A brace list made up only of pairs that start with a string
// becomes a JSON object, which is how these helpers spell one. nlohmann::json sorts its keys, so
// properties come out alphabetically and not as written. Unknown keys are not forbidden by the
// schema.
json object_schema(json properties, json required)
{
    return json{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

json string_property(const char* description) { return json{{"type", "string"}, {"description", description}}; }

// For properties that get no description; the overload below adds one.
json enum_property(json values) { return json{{"type", "string"}, {"enum", std::move(values)}}; }

json enum_property(const char* description, json values)
{
    return json{{"type", "string"}, {"description", description}, {"enum", std::move(values)}};
}

// `items` is the schema that each element must meet. The callers pass a named const schema, so it
// is copied in.
json array_property(const char* description, json items)
{
    return json{{"type", "array"}, {"description", description}, {"items", std::move(items)}};
}

// annotate offers seven colours, yellow first; annotate_document six, red first and no pink.
json annotate_colours() { return json::array({"yellow", "red", "green", "blue", "orange", "pink", "purple"}); }
json marker_colours() { return json::array({"red", "yellow", "green", "blue", "purple", "orange"}); }
// Shared by the status of an assessment and the status of a single marker, so a change here
// reaches both schemas.
json traffic_lights() { return json::array({"green", "yellow", "red"}); }

// The run_ functions adapt the tools to the one signature that `tool.run` takes. This one gives
// the tool the raw input and the text of the turn's working copy, and wraps its result with
// document_outcome. The unnamed text parameter is not used by any of the four.
ToolCallOutcome run_annotate(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    return document_outcome(annotate(input, context.working_copy.content));
}

ToolCallOutcome run_assess(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    return document_outcome(assess(input, context.working_copy.content));
}

ToolCallOutcome run_annotate_document(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    return document_outcome(annotate_document(input, context.working_copy.content));
}

// Clearing goes by scope alone, so neither the context nor the document text is passed on.
ToolCallOutcome run_clear_markers(const nlohmann::ordered_json& input, std::string_view, ToolCallContext&)
{
    return document_outcome(clear_markers(input));
}

} // namespace

// Fills in one definition: the names, the function to run, the text for the model and the schemas.
// The property names in the schemas have to stay the keys that annotation_input.cpp reads, because
// a key renamed only here would be passed over there or missed as required.
ChatToolDefinition define_annotate_tool()
{
    ChatToolDefinition tool;
    tool.name = "annotate";
    tool.page_label = "Annotate";
    tool.run = run_annotate;
    tool.category = ToolCategory::Annotation;
    tool.overview_text = "Highlight text with colors and comments";
    // The list names the same seven colours as annotate_colours(), so a colour added or removed
    // there needs its line here. The rule that an annotation needs a pattern or a range is told to
    // the model only in this text; the schema does not express it.
    tool.description = "Mark text fragments with colors and optional comments.\n"
                       "Use for analysis, reviews, highlighting findings.\n"
                       "\n"
                       "Colors and their semantic meaning:\n"
                       "- yellow: Important, attention needed\n"
                       "- red: Issue, problem, risk\n"
                       "- green: Positive, approved, correct\n"
                       "- blue: Note, information, reference\n"
                       "- orange: Deadline, time-sensitive\n"
                       "- pink: Personal note, reminder\n"
                       "- purple: Question, needs clarification\n"
                       "\n"
                       "Each annotation requires either 'pattern' (text to find) or 'range' (character offsets).\n"
                       "Write comments and the summary in the language of the conversation.";

    // The end is exclusive, as in CharRange: from 3 to 7 covers the characters 3, 4, 5 and 6.
    const json range = object_schema(
        json{
            {"from", json{{"type", "integer"}, {"description", "Start offset (0-indexed)"}}},
            {"to", json{{"type", "integer"}, {"description", "End offset (exclusive)"}}},
        },
        json::array({"from", "to"}));
    // Only `color` is required, as in the reader's table. The default true of `match_all` repeats
    // the initialiser in AnnotationInput; the schema merely announces it, and the struct is what
    // applies it.
    const json annotation = object_schema(
        json{
            {"pattern", string_property("Text to find (case-insensitive)")},
            {"range", range},
            {"color", enum_property(annotate_colours())},
            {"comment", string_property("Comment attached to highlight, in the language of the conversation")},
            {"match_all", json{{"type", "boolean"}, {"default", true}}},
        },
        json::array({"color"}));
    // json::array keeps a list of one name a list, which `required` has to be. The default false
    // of `clear_existing` matches AnnotateToolInput.
    tool.input_schema = object_schema(
        json{
            {"annotations", array_property("List of annotations to apply", annotation)},
            {"clear_existing",
             json{{"type", "boolean"}, {"description", "Clear all existing annotations first"}, {"default", false}}},
            {"summary", string_property("Summary for the annotation set")},
        },
        json::array({"annotations"}));

    // Never offered: a Simplified turn validates calls of annotate against it.
    const json simplified_annotation = object_schema(
        json{
            {"pattern", string_property("Text to find and highlight")},
            {"color", enum_property(annotate_colours())},
            {"comment", string_property("Comment for highlight")},
        },
        json::array({"pattern", "color"}));
    // Narrower than the full schema: `pattern` becomes required, and `range`, `match_all`,
    // `clear_existing` and `summary` are gone. An input that fits it also suits the full reader,
    // which fills in match_all true and clear_existing false.
    tool.simplified_input_schema = object_schema(
        json{{"annotations", array_property("List of annotations to apply", simplified_annotation)}},
        json::array({"annotations"}));
    tool.offered_under_simplified = false;
    return tool;
}

// Built like annotate, but with no simplified description or schema, since the tool is not offered
// under Simplified.
ChatToolDefinition define_assess_tool()
{
    ChatToolDefinition tool;
    tool.name = "assess";
    tool.page_label = "Assess";
    tool.run = run_assess;
    tool.category = ToolCategory::Annotation;
    tool.overview_text = "Traffic light assessment with findings";
    // The three status meanings follow the values of traffic_lights(). The closing sentence is the
    // only place that asks for the conversation's language in findings, because `description` and
    // `suggestion` carry no text of their own in the schema.
    tool.description = "Analyze content and provide status assessment with traffic light indicator.\n"
                       "\n"
                       "Use for:\n"
                       "- Risk assessment\n"
                       "- Compliance review\n"
                       "- Quality checks\n"
                       "- Document status evaluation\n"
                       "\n"
                       "Status meanings:\n"
                       "- green: OK, no issues, approved\n"
                       "- yellow: Warning, minor issues, needs attention\n"
                       "- red: Critical, major issues, requires action\n"
                       "\n"
                       "Findings can reference specific text patterns for navigation.\n"
                       "Write the reason and every finding's description/suggestion in the language of the "
                       "conversation.";

    // A finding needs only its description. The schema states no default for `severity`; a finding
    // without one is read as "info".
    const json finding = object_schema(
        json{
            {"pattern", string_property("Related text pattern")},
            {"severity", enum_property(json::array({"info", "warning", "critical"}))},
            {"description", json{{"type", "string"}}},
            {"suggestion", json{{"type", "string"}}},
        },
        json::array({"description"}));
    // `findings` and `category` may be left out, and the reader then gives an empty list and no
    // category.
    tool.input_schema = object_schema(
        json{
            {"status", enum_property("Overall status", traffic_lights())},
            {"reason", string_property("Brief explanation (1-2 sentences), in the language of the conversation")},
            {"findings", array_property("Specific findings", finding)},
            {"category", string_property("Assessment category (e.g., 'risk', 'compliance')")},
        },
        json::array({"status", "reason"}));
    tool.offered_under_simplified = false;
    return tool;
}

// The only one of the four tools with both a simplified description and a simplified schema that
// is also offered under Simplified.
ChatToolDefinition define_annotate_document_tool()
{
    ChatToolDefinition tool;
    tool.name = "annotate_document";
    tool.page_label = "annotate document";
    tool.run = run_annotate_document;
    tool.category = ToolCategory::Annotation;
    tool.overview_text = "Mark text with colors, comments, and optional traffic-light status";
    tool.description =
        "Mark document fragments with colors and comments. Use this to highlight important sections, flag issues, or "
        "annotate text for the user. Each marker targets text by quoting it exactly as it appears in the document.\n"
        "\n"
        "Guidelines:\n"
        "- Quote text exactly as it appears (a phrase or sentence, not single words)\n"
        "- Use red/yellow for risk assessment, blue/purple for general highlights\n"
        "- Don't mark every paragraph \u2014 only flag noteworthy items\n"
        "- Multiple calls accumulate markers; previous markers are preserved\n"
        "- Use the label parameter to group related markers\n"
        "- Set status (green/yellow/red) only for risk/quality assessments\n"
        "\n"
        "Colors: red (issue), yellow (attention), green (positive), blue (note), purple (reference), orange (deadline)";
    // Keeps two of the guidelines, exact quoting and accumulation, and leaves out those about
    // status and label, which the simplified schema does not have.
    tool.simplified_description = "Mark document fragments with colors and comments. Quote text exactly as it "
                                  "appears. Multiple calls accumulate markers.";

    // The three required keys are the ones kMarkerFields requires. `status` and `category` are
    // optional in both places, and the colours are the six of marker_colours(), without pink.
    const json marker = object_schema(
        json{
            {"text_match", string_property("Exact text fragment from document to highlight")},
            {"color", enum_property("Highlight color", marker_colours())},
            {"status", enum_property("Traffic light status (only for risk/quality assessments)", traffic_lights())},
            {"comment", string_property("Explanation shown on hover")},
            {"category", string_property("Grouping category (e.g. liability, ip, terminology)")},
        },
        json::array({"text_match", "color", "comment"}));
    tool.input_schema = object_schema(
        json{
            {"markers", array_property("List of markers to apply", marker)},
            {"label", string_property("Label for this annotation set")},
        },
        json::array({"markers"}));

    // The same required keys as the full marker, so one reader serves both forms; a simplified
    // call simply arrives without status, category and label.
    const json simplified_marker = object_schema(
        json{
            {"text_match", string_property("Exact text from document to highlight")},
            {"color", enum_property(marker_colours())},
            {"comment", string_property("Explanation shown on hover")},
        },
        json::array({"text_match", "color", "comment"}));
    tool.simplified_input_schema = object_schema(
        json{{"markers", array_property("List of markers to apply", simplified_marker)}}, json::array({"markers"}));
    tool.offered_under_simplified = true;
    return tool;
}

// Takes a single argument. It has a shorter description for Simplified but sets no separate
// simplified schema.
ChatToolDefinition define_clear_markers_tool()
{
    ChatToolDefinition tool;
    tool.name = "clear_markers";
    tool.page_label = "clear markers";
    tool.run = run_clear_markers;
    tool.category = ToolCategory::Annotation;
    tool.overview_text = "Clear document markers by scope";
    // The scopes explained here are the three values of the enum in the schema below; the two
    // lists must stay alike.
    tool.description = "Clear document markers/highlights. Use when the user asks to remove annotations, clear "
                       "highlights, or start fresh analysis.\n"
                       "\n"
                       "Scopes:\n"
                       "- all: Remove all markers (both annotations and assessments)\n"
                       "- assessments: Remove only traffic-light assessment markers\n"
                       "- annotations: Remove only highlight/annotation markers";
    tool.simplified_description =
        "Clear document markers/highlights. Use when user asks to remove annotations or start fresh.";
    // The enum tells the model which scopes exist, but reading the input does not enforce it:
    // deserialize_clear_markers_input accepts any text.
    tool.input_schema = object_schema(
        json{{"scope", enum_property("What to clear: all markers, only assessments (traffic lights), or only "
                                     "annotations (highlights)",
                                     json::array({"all", "assessments", "annotations"}))}},
        json::array({"scope"}));
    tool.offered_under_simplified = true;
    return tool;
}

} // namespace ostrel::chat_tools
