// The definitions of the two editing tools: what the model is told about each.

#include "chat_tools/tool_catalogue.hpp"

#include "chat_tools/editing_tools.hpp"
#include "chat_tools/tool_dispatch.hpp"

namespace ostrel::chat_tools {

namespace {

using nlohmann::json;

// Makes the object form used both for a whole input and for a single operation. `required` must be
// a JSON array, so callers build it with json::array even for one name; a property left out of it,
// such as "match_all", must have a default in the code that reads the input.
json object_schema(json properties, json required)
{
    // nlohmann turns a braced list into an object when every element is a pair that begins with a
    // string, as here. Its json type sorts keys, so "properties" is written before "required" and
    // "type" whatever the order given.
    return json{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

json string_property(const char* description) { return json{{"type", "string"}, {"description", description}}; }

// The middle argument is unnamed because the edit needs only the input and the working copy. The
// copy is changed in place through the context, so a later call with the same context starts from
// the edited text.
ToolCallOutcome run_edit_document(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    return document_outcome(edit_document(input, context.working_copy));
}

ToolCallOutcome run_append_content(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    return document_outcome(append_content(input, context.working_copy));
}

} // namespace

// The schemas only tell the model what to send; the input is read again by
// read_edit_document_input. A changed name, required field or default therefore has to be changed
// in the operation records too.
ChatToolDefinition define_edit_document_tool()
{
    ChatToolDefinition tool;
    tool.name = "edit_document";
    tool.page_label = "Edit";
    tool.result_may_stop_turn = true;
    tool.run = run_edit_document;
    tool.category = ToolCategory::Writing;
    tool.overview_text = "Batch replace/insert/delete operations";
    // The anchors named here are the forms that resolve_insert_anchor tells apart. A position that
    // fits none of them is searched for as text, and the content goes after it.
    tool.description = "Batch edit document content. Supports:\n"
                       "- replace: Find and replace text (pattern-based, case-insensitive by default)\n"
                       "- insert: Insert content at a text anchor ('start', 'end', 'after: <text>', 'before: <text>', "
                       "'after line N')\n"
                       "- delete: Delete text by pattern\n"
                       "\n"
                       "Operations are applied in order. Use for precise edits.\n"
                       "For adding new content at the end, prefer append_content.";
    // A deletion written as an empty replacement runs as a ReplaceOperation, so it removes every
    // match unless told otherwise, while the "delete" action removes only the first.
    tool.simplified_description = "Find and replace text in document. To delete text, replace with empty string. Use "
                                  "append_content to add new content at the end.";

    const json replace = object_schema(
        json{
            {"action", json{{"const", "replace"}}},
            {"find", string_property("Text pattern to find")},
            {"replace", string_property("Replacement text")},
            {"match_all", json{{"type", "boolean"}, {"default", true}}},
            {"case_sensitive", json{{"type", "boolean"}, {"default", false}}},
        },
        json::array({"action", "find", "replace"}));
    const json insert = object_schema(
        json{
            {"action", json{{"const", "insert"}}},
            {"position", string_property("'start', 'end', 'after: <text>', 'before: <text>', 'after line N'")},
            {"content", string_property("Content to insert")},
        },
        json::array({"action", "position", "content"}));
    // There is no "case_sensitive" here because a deletion is always matched ignoring case. With
    // "a b a", deleting "a" under the default leaves " b a".
    const json remove = object_schema(
        json{
            {"action", json{{"const", "delete"}}},
            {"find", string_property("Text pattern to delete")},
            {"match_all", json{{"type", "boolean"}, {"default", false}}},
        },
        json::array({"action", "find"}));
    // "oneOf" accepts an operation that fits exactly one of the three forms; the differing "const"
    // of "action" keeps them apart, even though replace and delete share "find" and "match_all".
    tool.input_schema = object_schema(
        json{{"operations", json{{"type", "array"},
                                 {"description", "List of edit operations to apply"},
                                 {"items", json{{"oneOf", json::array({replace, insert, remove})}}}}}},
        json::array({"operations"}));

    // Names neither flag, so an operation written to this form gets the record's defaults: every
    // occurrence is replaced, ignoring case.
    const json simplified_operation = object_schema(
        json{
            {"action", json{{"type", "string"},
                            {"description", "Action type (only 'replace' supported)"},
                            {"enum", json::array({"replace"})}}},
            {"find", string_property("Text to find")},
            {"replace", string_property("Replacement text")},
        },
        json::array({"action", "find", "replace"}));
    // Keeps the outer shape of the full schema, an object with an "operations" array, because the
    // same run function reads both.
    tool.simplified_input_schema = object_schema(
        json{{"operations", json{{"type", "array"},
                                 {"description", "List of find-and-replace operations"},
                                 {"items", simplified_operation}}}},
        json::array({"operations"}));
    tool.offered_under_simplified = true;
    return tool;
}

ChatToolDefinition define_append_content_tool()
{
    ChatToolDefinition tool;
    tool.name = "append_content";
    tool.page_label = "Append";
    tool.result_may_stop_turn = true;
    tool.run = run_append_content;
    tool.category = ToolCategory::Writing;
    tool.overview_text = "Add content at end of document";
    tool.description = "Append markdown content to the end of the document.\n"
                       "Use for creating new content, summaries, generated text.\n"
                       "Content is automatically split into appropriate blocks.\n"
                       "Prefer this over edit_document for adding new content.";
    tool.simplified_description = "Append markdown content to the end of the document. Use for creating new content, "
                                  "summaries, generated text.";
    // The default separator describes a document that has text: append_content adds none to an
    // empty one when the key is absent. A separator that is given, even "", is used as it stands.
    tool.input_schema = object_schema(
        json{
            {"content", string_property("Markdown content to append")},
            {"separator", json{{"type", "string"}, {"description", "Separator before new content"}, {"default", "\n\n"}}},
        },
        json::array({"content"}));
    tool.offered_under_simplified = true;
    return tool;
}

} // namespace ostrel::chat_tools
