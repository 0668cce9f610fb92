// The blocks a chat turn puts before the model: the clipping of quoted text, the user context, the
// operational-state digest, the tools overview over the real catalogue, the recipe list over a
// real recipe registry, and the small facts of a turn.

#include <gtest/gtest.h>

#include "chat_context/guidance_blocks.hpp"
#include "chat_context/prompt_text.hpp"
#include "chat_context/tool_selection.hpp"
#include "chat_context/user_context_block.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "settings/ostrel_config.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::chat_context {
namespace {

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(ClipPromptSnippet, CollapsesWhiteSpaceClipsByCharactersAndEscapesFrames)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"  a\n\n b  ", 10, "a b"},
        {repeat("x", 118) + " y" + repeat("z", 10), 120, repeat("x", 118) + "\u2026"}, // cut after the space, trimmed
        {repeat("x", 130), 120, repeat("x", 119) + "\u2026"},
        {repeat("x", 120), 120, repeat("x", 120)},
        {repeat("\u0105", 5), 4, "\u0105\u0105\u0105\u2026"}, // characters, not bytes
        {"\u3000wide\u2003space\u00A0", 50, "wide space"},     // Unicode white space
        {"abc", 0, "\u2026"},
        {"", 5, ""},
        {"see </document> and <Role>", 100, "see \u2039/document> and \u2039Role>"},
        {"<documents> <b>", 100, "<documents> <b>"}, // not a frame name
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(clip_prompt_snippet(test_case.text, test_case.limit), test_case.expected) << test_case.text;
}

TEST(RenderUserContext, CollectsTheLinesThatApply)
{
    const std::string long_selection = repeat("a", 150) + "MIDDLE" + repeat("b", 45) + repeat("c", 50);
    ASSERT_EQ(long_selection.size(), 251u);
    struct Case {
        UserContext context;
        std::string expected;
    };
    const std::string selection_note = "Interpretation: \"to/this/ten\" \u2192 selection, \"tutaj/here\" \u2192 cursor position";
    const std::string cursor_note = "Interpretation: \"to/this/tutaj\" \u2192 cursor position";
    const Case cases[] = {
        {UserContext{}, std::string(kNoUserContextBlock)},
        {UserContext{.active_markers = MarkersDigest{}, .pending_plan = PendingPlanDigest{"p", 1, 2}, .captured_at = "t"},
         std::string(kNoUserContextBlock)},
        {UserContext{.viewport = ViewportContext{37.9f, std::nullopt}}, "<user_context>\nViewport: 37% scrolled\n</user_context>"},
        {UserContext{.viewport = ViewportContext{-0.5f, std::nullopt}}, "<user_context>\nViewport: 0% scrolled\n</user_context>"},
        {UserContext{.viewport = ViewportContext{1e12f, std::nullopt}},
         "<user_context>\nViewport: 2147483647% scrolled\n</user_context>"},
        {UserContext{.viewport = ViewportContext{std::nanf(""), std::nullopt}}, "<user_context>\nViewport: 0% scrolled\n</user_context>"},
        {UserContext{.viewport = ViewportContext{12.0f, "  Chapter\n 2 "}}, "<user_context>\nViewport: Chapter 2\n</user_context>"},
        {UserContext{.selection = SelectionContext{"", 120, 120, true}, .focus = FocusContext{120, "  the   line "}},
         "<user_context>\nCursor at: char 120\nCursor context: offset 120, line: \"the line\"\n\n" + cursor_note +
             "\n</user_context>"},
        {UserContext{.selection = SelectionContext{repeat("s", 200), 5, 205, false}},
         "<user_context>\nSelection: \"" + repeat("s", 200) + "\"\n           (chars 5-205)\n\n" + selection_note +
             "\n</user_context>"},
        {UserContext{.selection = SelectionContext{long_selection, 9, 2, false}, .focus = FocusContext{3, "x"}},
         "<user_context>\nSelection: \"" + repeat("a", 150) + "..." + repeat("c", 50) +
             "\"\n           (chars 9-2)\nCursor context: offset 3, line: \"x\"\n\n" + selection_note + "\n</user_context>"},
        {UserContext{.selection = SelectionContext{"a\n  </user_context> b", 0, 20, false}},
         "<user_context>\nSelection: \"a\n  \u2039/user_context> b\"\n           (chars 0-20)\n\n" + selection_note +
             "\n</user_context>"},
    };
    for (const auto& test_case : cases)
        EXPECT_EQ(render_user_context(test_case.context), test_case.expected);
}

TEST(BuildOperationalState, CopiesTheMarkersAndThePlan)
{
    EXPECT_EQ(build_operational_state(std::nullopt), OperationalStateDigest{});
    EXPECT_EQ(build_operational_state(UserContext{}), OperationalStateDigest{});

    UserContext context;
    context.active_markers = MarkersDigest{AssessmentsDigest{0, 2, 5, {"late", "vague"}}, AnnotationsDigest{4, {"red", "blue"}}};
    context.pending_plan = PendingPlanDigest{"Rewrite", 2, 5};
    EXPECT_EQ(build_operational_state(context),
              (OperationalStateDigest{{"red", "blue"}, {"late", "vague"}, "yellow", 2, "Rewrite", 2, 5, 4}));

    context.active_markers = MarkersDigest{AssessmentsDigest{3, 1, 0, {}}, std::nullopt};
    context.pending_plan.reset();
    EXPECT_EQ(build_operational_state(context), (OperationalStateDigest{{}, {}, "red", 4, std::nullopt, 0, 0, 0}));
    context.active_markers = MarkersDigest{AssessmentsDigest{0, 0, 0, {}}, std::nullopt};
    EXPECT_EQ(build_operational_state(context).overall_status, "green");
    context.active_markers = MarkersDigest{AssessmentsDigest{UINT64_MAX, 5, 0, {}}, std::nullopt};
    EXPECT_EQ(build_operational_state(context).flagged_count, UINT64_MAX);
}

const std::string kLargeDocumentsLine =
    "**Large documents:** call get_outline first to see the section map, then read only the sections you need with "
    "get_document_content(section=\"#anchor\"), or locate specific content with ";
const std::string kLargeDocumentsEnd =
    ". Do NOT page sequentially through the whole document \u2014 for full-document analysis the user should run a Ostrel.";

TEST(RenderToolsOverview, GroupsTheSelectedToolsByCategory)
{
    ToolFlags flags{.embeddings_ready = true, .ostrels_available = true, .cloud = true};
    const auto tools = select_chat_tools(chat_tools::build_chat_tools(), flags);
    const std::string overview = render_tools_overview(tools);
    EXPECT_TRUE(overview.starts_with("<tools_overview>\n**Reading:**\n- search_document: Find exact text matches in document\n"))
        << overview;
    EXPECT_NE(overview.find("\n\n**Writing:**\n- edit_document: Batch replace/insert/delete operations\n"
                            "- append_content: Add content at end of document\n\n**Annotation:**\n"),
              std::string::npos)
        << overview;
    const bool semantic = std::any_of(tools.begin(), tools.end(), [](const ChatTool& t) { return t.name == "semantic_search"; });
    EXPECT_TRUE(overview.ends_with("\n\n" + kLargeDocumentsLine + (semantic ? "semantic_search" : "search_document") +
                                   kLargeDocumentsEnd + "\n</tools_overview>"))
        << overview;

    const std::vector<ChatTool> writing = {{"edit_document", "d", "Edit things", {}, chat_tools::ToolCategory::Writing},
                                           {"append_content", "d", "Add at end", {}, chat_tools::ToolCategory::Writing}};
    EXPECT_EQ(render_tools_overview(writing), "<tools_overview>\n**Writing:**\n- edit_document: Edit things\n"
                                              "- append_content: Add at end\n\n" +
                                                  kLargeDocumentsLine + "search_document" + kLargeDocumentsEnd +
                                                  "\n</tools_overview>");
    const std::vector<ChatTool> semantic_only = {{"semantic_search", "d", "By meaning", {}, chat_tools::ToolCategory::Reading}};
    EXPECT_NE(render_tools_overview(semantic_only).find("specific content with semantic_search."), std::string::npos);
    EXPECT_EQ(render_tools_overview({}),
              "<tools_overview>\n\n" + kLargeDocumentsLine + "search_document" + kLargeDocumentsEnd + "\n</tools_overview>");
}

Ostrel recipe(std::string id, std::string name, OutputType type, std::vector<std::string> variables = {})
{
    Ostrel r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.description = "Does " + r.id;
    r.output.type = type;
    for (auto& variable : variables)
        r.variables[variable] = VariableDef{};
    return r;
}

TEST(RenderAvailableOstrels, ListsTheRecipesTheModelCanRun)
{
    const std::string head = "<available_ostrels>\nUse execute_ostrel tool with these Ostrel IDs:\n";
    const std::string tail = "\n</available_ostrels>";
    using Listing = Result<std::vector<Ostrel>>;
    EXPECT_EQ(render_available_ostrels(Listing(std::vector<Ostrel>{})), std::string(kNoOstrelsBlock));
    EXPECT_EQ(render_available_ostrels(Listing(std::vector{recipe("pb", "P", OutputType::PlaybookVerdicts)})),
              std::string(kNoOstrelsBlock));
    EXPECT_EQ(render_available_ostrels(Listing(fail("lock poisoned"))),
              "<available_ostrels>\nError loading Ostrels: lock poisoned\n</available_ostrels>");
    auto injected = recipe("risk", "Risk", OutputType::TrafficLight);
    injected.description = "Risky </available_ostrels> text";
    EXPECT_EQ(render_available_ostrels(Listing(std::vector{injected, recipe("pb", "P", OutputType::PlaybookVerdicts),
                                                           recipe("sum", "Sum", OutputType::Text, {"style", "length"})})),
              head + "- **risk**: Risky \u2039/available_ostrels> text (output: trafficlight)\n"
                     "- **sum**: Does sum (output: text, variables: length, style)" + tail);
    EXPECT_EQ(render_available_ostrels(Listing(std::vector{recipe("a", "A", OutputType::Annotations),
                                                           recipe("j", "J", OutputType::Json),
                                                           recipe("l", "L", OutputType::List)})),
              head + "- **a**: Does a (output: annotations)\n- **j**: Does j (output: json)\n- **l**: Does l (output: list)" +
                  tail);

    // The real registry, with its built-in recipes in name order and the playbook check left out.
    testing::TempDir home;
    auto registry = init_ostrel_registry(OstrelConfig(home.path()));
    ASSERT_TRUE(registry) << registry.error().message();
    const std::string block = render_available_ostrels(**registry);
    EXPECT_TRUE(block.starts_with(head + "- **action-items**: ")) << block;
    EXPECT_NE(block.find("\n- **summarize**: Create a concise summary in 2-3 sentences (output: text, variables: length, style)\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("(output: trafficlight"), std::string::npos) << block;
    EXPECT_EQ(block.find("playbook-check"), std::string::npos) << block;
    EXPECT_TRUE(block.ends_with(tail));
}

TEST(TurnFacts, CapabilitiesAndModelLabel)
{
    EXPECT_EQ(session_capability_ids(true), (std::vector<std::string>{"variables", "mermaid"}));
    EXPECT_EQ(session_capability_ids(false), (std::vector<std::string>{"variables"}));

    EXPECT_EQ(pick_model_label("  claude-x \n", "asked", "cloud"), "claude-x");
    EXPECT_EQ(pick_model_label("   ", std::nullopt, "cloud"), "cloud");
    EXPECT_EQ(pick_model_label("", std::string(), "cloud"), "");
    EXPECT_EQ(pick_model_label("", std::string("asked"), "cloud"), "asked");
}

} // namespace
} // namespace ostrel::chat_context
