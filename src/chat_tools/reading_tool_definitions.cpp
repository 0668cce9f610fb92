// The definitions of the five reading tools: what the model is told about each.

#include "chat_tools/tool_catalogue.hpp"

#include "chat_tools/reading_tools.hpp"
#include "chat_tools/semantic_search_tool.hpp"
#include "chat_tools/tool_dispatch.hpp"
#include "chat_tools/view_image_tool.hpp"
#include "filesystem/write_guard.hpp"
#include "shell/app.hpp"

namespace ostrel::chat_tools {

namespace {

using nlohmann::json;

// Builds the JSON Schema for a tool's arguments: properties maps each argument name to its own
// schema, and required is an array of the names that must be present.
json object_schema(json properties, json required)
{
    // In nlohmann's brace syntax a list whose entries are all pairs starting with a string becomes
    // an object, and other lists become arrays. The keys and values here therefore have to stay in
    // pairs.
    return json{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

// The run functions share one signature so that a definition's run field can hold any of them. The
// unnamed second parameter is the tool call's id, which only run_view_image uses.
ToolCallOutcome run_search_document(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    // search_document knows nothing of the call's context: it gets the text and the size limit,
    // and document_outcome turns its result into the outcome type that the signature asks for.
    return document_outcome(search_document(input, context.working_copy.content, context.max_result_chars));
}

ToolCallOutcome run_semantic_search(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    // Without a database the call is refused here, before semantic_search runs, so that function
    // is entered from here only with context.db set.
    if (!context.db)
        return refused_call("semantic_search unavailable: document not indexed");
    // Gets the whole context rather than just the text, and already returns a ToolCallOutcome, so
    // no document_outcome is needed.
    return semantic_search(input, context);
}

ToolCallOutcome run_get_outline(const nlohmann::ordered_json& input, std::string_view, ToolCallContext& context)
{
    // An outline of a long document can exceed max_result_chars; get_outline then drops deeper
    // heading levels before it cuts any text.
    return document_outcome(get_outline(input, context.working_copy.content, context.max_result_chars));
}

ToolCallOutcome run_get_document_content(const nlohmann::ordered_json& input, std::string_view,
                                         ToolCallContext& context)
{
    // Here max_result_chars sets the page size, so the same page number can mean a different
    // stretch of text when the limit changes.
    return document_outcome(get_document_content(input, context.working_copy.content, context.max_result_chars));
}

// The system's own places as the write guard holds them, else as the application's folders are.
std::optional<ProtectedPlaces> protected_places(App* app)
{
    // No application means no known places: the result is empty, which differs from a
    // ProtectedPlaces with unset members.
    if (!app)
        return std::nullopt;
    // A registered guard wins, and the folders below are then not consulted.
    if (auto guard = app->services().try_get<WriteGuard>())
        return guard->places();
    // The data folder is indispensable for the fallback: without it the result is empty, even if a
    // configuration folder could be found.
    auto data = app->app_data_dir();
    if (!data)
        return std::nullopt;
    // secrets_dir starts out unset and stays so when there is no configuration folder; the data
    // folder is still reported.
    ProtectedPlaces places{*data, std::nullopt};
    // With a configuration folder of /home/u/.config, for example, secrets_dir becomes
    // /home/u/.config/ostrel.
    if (auto config = app->config_dir())
        places.secrets_dir = *config / "ostrel";
    return places;
}

ToolCallOutcome run_view_image(const nlohmann::ordered_json& input, std::string_view tool_call_id,
                               ToolCallContext& context)
{
    // The callback below captures this copy by value, so it does not depend on a local variable of
    // this function.
    const ConversationView conversation = context.conversation;
    // Designated initializers have to follow the order in which ViewImageRequest declares its
    // members; swapping two of them does not compile.
    return view_image(input, ViewImageRequest{.document_text = context.working_copy.content,
                                              .document_path = context.document_path,
                                              .workspace_roots = context.workspace_roots,
                                              .protected_places = protected_places(context.app),
                                              .shown_images = context.shown_images,
                                              .tool_call_id = tool_call_id,
                                              .still_visible = [conversation](std::string_view id) {
                                                  return is_image_still_visible(conversation, id);
                                              }});
}

} // namespace

// Like the other define functions, returns a fresh definition by value; fields that are not
// assigned, such as simplified_description here, keep the defaults of ChatToolDefinition.
ChatToolDefinition define_search_document_tool()
{
    ChatToolDefinition tool;
    tool.name = "search_document";
    tool.page_label = "Search";
    tool.framing = ResultFraming::DocumentExcerpt;
    tool.run = run_search_document;
    tool.category = ToolCategory::Reading;
    tool.overview_text = "Find exact text matches in document";
    tool.description = "Simple text search - finds exact matches in document blocks. Use for finding specific words or "
                       "phrases you know exist.";
    // The name "query" is also the key that search_document looks up, and it answers with an error
    // when the key is missing or not a string. Rename both together.
    tool.input_schema = object_schema(
        json{{"query", json{{"type", "string"}, {"description", "The exact text to search for"}}}}, json::array({"query"}));
    tool.offered_under_simplified = true;
    return tool;
}

ChatToolDefinition define_semantic_search_tool()
{
    ChatToolDefinition tool;
    tool.name = "semantic_search";
    tool.page_label = "RAG";
    tool.framing = ResultFraming::DocumentExcerpt;
    tool.run = run_semantic_search;
    tool.category = ToolCategory::Reading;
    tool.overview_text = "Find content by meaning";
    tool.description =
        "Search across documents by meaning: finds relevant content even without exact word matches.\n"
        "\n"
        "Use when:\n"
        "- User asks a QUESTION about document content\n"
        "- You need to find information across documents\n"
        "- Looking for concepts like \"payment terms\", \"penalties\", \"deadlines\"\n"
        "\n"
        "Supports two scopes:\n"
        "- \"document\" (default): searches only the current document\n"
        "- \"all\": searches all documents \u2014 use when user asks about other documents, wants cross-document "
        "comparison, or references content not in the current doc. The first \"all\" search in a turn pauses to ask "
        "the user for permission; if they allow, call the tool again with the same query.\n"
        "\n"
        "Returns most relevant fragments with context.";
    // Only query is required. The defaults for scope and limit tell the model what leaving them
    // out means; stating them here does not put them into the input.
    tool.input_schema = object_schema(
        json{
            {"query",
             json{{"type", "string"},
                  {"description", "Search query - use key concepts, not full questions. E.g. 'kary umowne', 'termin "
                                  "p\u0142atno\u015Bci', 'wypowiedzenie umowy'"}}},
            {"scope",
             json{{"type", "string"},
                  {"description", "Search scope: 'document' = current doc only (default), 'all' = all indexed "
                                  "documents. Use 'all' when user asks about other documents or needs cross-document "
                                  "comparison."},
                  {"enum", json::array({"document", "all"})},
                  {"default", "document"}}},
            {"limit", json{{"type", "integer"}, {"description", "Max results to return (default: 5, max: 10)"}, {"default", 5}}},
        },
        json::array({"query"}));
    // This condition belongs to the definition, while run_semantic_search tests the database again
    // at the time of the call.
    tool.requirements = {ToolRequirement::SemanticSearchAvailable};
    tool.offered_under_simplified = true;
    return tool;
}

ChatToolDefinition define_get_outline_tool()
{
    ChatToolDefinition tool;
    // Other texts send the model to this name, among them the description of get_document_content
    // and the messages in reading_tools.cpp, so a new name has to be carried through all of them.
    tool.name = "get_outline";
    tool.page_label = "Outline";
    tool.framing = ResultFraming::DocumentExcerpt;
    tool.run = run_get_outline;
    tool.category = ToolCategory::Reading;
    tool.overview_text = "List section headings with anchors and sizes";
    // The form "(doc no. N)" is the one format_outline_line prints after a heading's title, and
    // "#termination" shows an anchor as that line begins.
    tool.description =
        "List the document's section headings with their anchors (e.g. #termination), sizes, and token estimates. The "
        "anchor is the address for reading; when a heading carries the document's own numbering it is shown as (doc "
        "no. N) \u2014 cite THAT to the user, or the heading text. Call this FIRST on a large document, then read only "
        "the sections you need with get_document_content(section=\"#termination\"). Optional `depth` limits how deep "
        "the heading tree goes.";
    // A shorter wording of the same advice: outline first, then one section by its anchor. A
    // change to how the tool is called has to reach both texts.
    tool.simplified_description = "List section headings with their anchors (#termination) and sizes. Call first on a "
                                  "big document, then get_document_content(section=\"#termination\").";
    // The bounds mirror the clamp in get_outline, whose kMaxOutlineDepth is 6 as well. The empty
    // array says that no argument is required; empty braces would give a JSON null instead.
    tool.input_schema = object_schema(
        json{{"depth", json{{"type", "integer"},
                            {"description", "Maximum heading depth to include (1 = top-level only). Omit for all levels."},
                            {"minimum", 1},
                            {"maximum", 6}}}},
        json::array());
    tool.offered_under_simplified = true;
    return tool;
}

ChatToolDefinition define_get_document_content_tool()
{
    ChatToolDefinition tool;
    tool.name = "get_document_content";
    tool.page_label = "Doc";
    tool.framing = ResultFraming::DocumentExcerpt;
    tool.run = run_get_document_content;
    tool.category = ToolCategory::Reading;
    tool.overview_text = "Read a section, a page, or page 1 of the document";
    // The page=k+1 rule matches the notes the tool adds to its output: part 1 of 3 ends with a
    // ready-made call for page 2 of the same section.
    tool.description =
        "Read document content by address. With no arguments, returns page 1 (a large document is paginated \u2014 "
        "call get_outline first to see its sections and sizes). Pass section=\"#anchor\" (a section anchor from "
        "get_outline, e.g. \"#termination\"; the heading text also works) to read just that section, or page=N "
        "(1-based) to read a specific page. A section larger than one page paginates within itself \u2014 call again "
        "with the same section and page=k+1.";
    tool.simplified_description = "Read document content: section=\"#anchor\" for one section (anchors from "
                                  "get_outline; the heading text also works), page=N for a page, or no arguments for "
                                  "page 1.";
    // Both arguments are optional and can be combined: section alone gives its first part, page
    // alone a page of the whole document, and neither gives page 1.
    tool.input_schema = object_schema(
        json{
            {"section",
             json{{"type", "string"},
                  {"description", "Section anchor from get_outline (e.g. \"#termination\"); the heading text also "
                                  "works. Reads that section's subtree; combine with page to read a later part of an "
                                  "oversized section."}}},
            {"page", json{{"type", "integer"},
                          {"description", "1-based page. Without `section`, paginates the whole document; with "
                                          "`section`, selects a part within that section."},
                          {"minimum", 1}}},
        },
        json::array());
    tool.offered_under_simplified = true;
    return tool;
}

ChatToolDefinition define_view_image_tool()
{
    ChatToolDefinition tool;
    tool.name = "view_image";
    tool.page_label = "Image";
    // No framing is set for this tool, unlike the four above, so it keeps the default of
    // ChatToolDefinition.
    tool.run = run_view_image;
    tool.category = ToolCategory::Reading;
    tool.overview_text = "View an embedded image";
    // The formats and the size limit are prose for the model: editing them changes what it is
    // told, not what view_image accepts.
    tool.description =
        "View an image embedded in the document (a ![alt](path) reference) as actual pixels.\n"
        "\n"
        "Use when:\n"
        "- The document references an image (scan, photo, chart, screenshot) whose CONTENT matters for the user's "
        "question\n"
        "- The user asks what an embedded image shows, or the answer depends on reading it\n"
        "\n"
        "Do NOT call it for every image reference you see \u2014 only when the image is relevant to the task. Each "
        "viewed image costs tokens.\n"
        "\n"
        "The path argument is the image reference exactly as written in the markdown (e.g. \"assets/scan.png\"); the "
        "path must be an image referenced by the current document, any other file is refused. Paths resolve relative "
        "to the document, then relative to the workspace root; files outside the workspace are refused. Limits: "
        "raster images only (png/jpg/jpeg/webp/gif), up to 3 MB per file. Calling it again for the same image in one "
        "conversation turn returns a note instead of the pixels (they are already visible above).";
    tool.input_schema = object_schema(
        json{{"path", json{{"type", "string"},
                           {"description", "Image path exactly as referenced in the document, e.g. 'assets/scan.png' "
                                           "or './photo.jpg'. Relative to the document (workspace-root relative also "
                                           "works)."}}}},
        json::array({"path"}));
    // Ties the tool to a cloud provider; the line below also keeps it out of the simplified offer,
    // which the other four tools take part in.
    tool.requirements = {ToolRequirement::CloudProvider};
    tool.offered_under_simplified = false;
    return tool;
}

} // namespace ostrel::chat_tools
