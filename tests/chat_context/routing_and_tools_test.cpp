// The tier a turn is routed to, as a table of messages; and the tools offered for the flag
// combinations, over the real catalogue.

#include <algorithm>

#include <gtest/gtest.h>

#include "chat_context/model_routing.hpp"
#include "chat_context/tool_selection.hpp"

namespace ostrel::chat_context {
namespace {

// Runs the router over a table of messages and the tool selector over the real catalogue,
// comparing complete results rather than single fields. The routing test checks each row's reason
// along with its tiers, so the order of the rules is tested as well as their outcome. In the
// selection test, names() reduces a selection to its tool names and catalogue_names() filters the
// catalogue to the expected ones; comparing the two lists checks order and membership together.
// The two tests share no state.
TEST(RouteChatModel, TheFirstRuleThatAppliesDecides)
{
    struct Case {
        std::string message;
        bool cloud;
        bool plan;
        std::string reason;
        ModelTier planning;
        ModelTier execution;
        bool automatic;
    };
    using enum ModelTier;
    // Twelve words is past the short-message limit, and none of them triggers a keyword rule. The
    // two rows using it differ only in the plan flag, so that flag alone moves planning from Haiku
    // to Sonnet.
    const std::string twelve_words = "one two three four five six seven eight nine ten eleven twelve";
    // Neighbouring rows pin down limits and precedence. Eight words containing "and" are still a
    // short message, while a ninth makes the same text a multi-step request. "potem" counts
    // between spaces but not between a tab and a newline, and the "and" inside "brand" does not
    // count. "Please ANALYZE section 3" has only four words yet is complex, so that rule comes
    // before the length check, and the autocomplete mark comes before both.
    const Case cases[] = {
        {"Please analyze and review this, then rewrite it all", false, true, "local: no routing", Local, Local, false},
        {"Please ANALYZE section 3", true, false, "complex task detected", Sonnet, Haiku, true},
        {"Sprawd\u0179 ten akapit", true, false, "complex task detected", Sonnet, Haiku, true}, // Ź lower-cased to ź
        {"[AutoComplete] analyze this", true, false, "autocomplete signal", Local, Local, false},
        {"one two three and five six seven eight", true, false, "short message", Haiku, Haiku, true},
        {"one two three and five six seven eight nine", true, false, "multi-step request", Sonnet, Haiku, true},
        {"one two three\tpotem\nfive six seven eight nine", true, false, "default: err cheap", Haiku, Haiku, true},
        {"one two three potem five six seven eight nine", true, false, "multi-step request", Sonnet, Haiku, true},
        {"brand new words here on a long line of text", true, false, "default: err cheap", Haiku, Haiku, true},
        {twelve_words, true, true, "continuing active plan", Sonnet, Haiku, true},
        {twelve_words, true, false, "default: err cheap", Haiku, Haiku, true},
        {"Can you find the typo", true, false, "simple task detected", Haiku, Haiku, true},
        {"Show me the file list please now", true, false, "simple task detected", Haiku, Haiku, true},
        {"PRZET\u0141UMACZ to prosz\u0119 teraz na angielski bardzo dok\u0142adnie i starannie", true, false,
         "simple task detected", Haiku, Haiku, true},
        {"hello there", true, false, "short message", Haiku, Haiku, true},
        {"", true, false, "short message", Haiku, Haiku, true},
    };
    // The reason has to be part of the comparison: short, simple and default rows all yield Haiku,
    // Haiku and true, so the tiers alone could not show which rule applied.
    for (const auto& c : cases)
        EXPECT_EQ(route_chat_model(c.message, c.cloud, c.plan), (RoutingDecision{c.reason, c.planning, c.execution, c.automatic}))
            << c.message;

    // An override uses one tier for both planning and execution and clears the automatic flag,
    // unlike the routed cloud rows that end in Haiku or Sonnet.
    EXPECT_EQ(user_model_override(true), (RoutingDecision{"user model override", Sonnet, Sonnet, false}));
    EXPECT_EQ(user_model_override(false), (RoutingDecision{"user model override", Local, Local, false}));
    EXPECT_EQ(tier_name(Haiku), "haiku");
    EXPECT_EQ(tier_display_name(Opus), "Opus");
    EXPECT_LT(Sonnet, Opus);
}

std::vector<std::string> names(const std::vector<ChatTool>& tools)
{
    // Order and duplicates are kept, so a reordered selection fails the comparison just as a
    // missing tool does.
    std::vector<std::string> out;
    for (const auto& tool : tools)
        out.push_back(tool.name);
    return out;
}

// The catalogue's names that pass `keep`, in catalogue order: the expected selections are stated
// against the table of tools each mode offers, but the catalogue lists only the tools this build can run.
std::vector<std::string> catalogue_names(bool (*keep)(const std::string&))
{
    std::vector<std::string> out;
    // The catalogue is built anew on each call, so the comparisons rely on build_chat_tools()
    // giving the same order every time.
    for (const auto& definition : chat_tools::build_chat_tools())
        if (keep(definition.name))
            out.push_back(definition.name);
    return out;
}

TEST(SelectChatTools, RequirementsAndTheSimplifiedSetDecide)
{
    const auto definitions = chat_tools::build_chat_tools();
    using chat_tools::ToolComplexity;

    // With all three flags on and full complexity nothing is filtered out. This selection is also
    // the baseline that the simplified texts are compared with further down.
    const auto all = select_chat_tools(definitions, {true, true, true, ToolComplexity::Full});
    EXPECT_EQ(names(all), catalogue_names([](const std::string&) { return true; }));

    // Local, no embeddings, no recipes, full schemas: all but semantic_search, view_image, execute_ostrel.
    const auto local = select_chat_tools(definitions, {false, false, false, ToolComplexity::Full});
    EXPECT_EQ(names(local), catalogue_names([](const std::string& n) {
                  return n != "semantic_search" && n != "view_image" && n != "execute_ostrel";
              }));

    // Simplified: only the simple set, with the simple texts where they exist.
    const auto simple = select_chat_tools(definitions, {true, true, false, ToolComplexity::Simplified});
    // Used only for the upper bound on the selection's size; the filter below carries its own copy
    // of the nine names, and the two lists must change together.
    const std::vector<std::string> simple_set = {"search_document", "semantic_search", "get_outline", "get_document_content",
                                                 "edit_document",   "append_content",  "annotate_document",
                                                 "clear_markers",   "execute_ostrel"};
    EXPECT_EQ(names(simple), catalogue_names([](const std::string& n) {
                  // The list lives inside the lambda because `keep` is a plain function pointer,
                  // and only a lambda without captures converts to one. Being static, it is built
                  // once rather than for every name.
                  static const std::vector<std::string> set = {"search_document", "semantic_search", "get_outline",
                                                               "get_document_content", "edit_document", "append_content",
                                                               "annotate_document", "clear_markers", "execute_ostrel"};
                  return std::find(set.begin(), set.end(), n) != set.end();
              }));
    // At most, not exactly, nine: a simple tool absent from this build's catalogue is absent here
    // too.
    EXPECT_LE(simple.size(), simple_set.size());
    for (const auto& tool : simple) {
        // Goes back from the selected tool to its definition by name, which needs every selected
        // name to exist in `definitions`.
        const auto& definition = *std::find_if(definitions.begin(), definitions.end(),
                                               [&](const auto& d) { return d.name == tool.name; });
        EXPECT_EQ(tool.description, definition.description_for(ToolComplexity::Simplified)) << tool.name;
        EXPECT_EQ(tool.input_schema, nlohmann::ordered_json(definition.input_schema_for(ToolComplexity::Simplified)))
            << tool.name;
        // Summary and category take no complexity argument, so they stay the same in simplified
        // mode.
        EXPECT_EQ(tool.summary, definition.overview_text);
        EXPECT_EQ(tool.category, definition.category);
    }
    // Returns the end of the vector passed in when the name is absent, so a result may only be
    // compared with that same vector's end.
    const auto find = [&](const std::vector<ChatTool>& tools, std::string_view name) {
        return std::find_if(tools.begin(), tools.end(), [&](const ChatTool& t) { return t.name == name; });
    };
    const auto edit_definition = std::find_if(definitions.begin(), definitions.end(),
                                              [](const auto& d) { return d.name == "edit_document"; });
    // These two assertions stop the test before the lines below dereference the iterator and the
    // simplified schema.
    ASSERT_NE(edit_definition, definitions.end());
    ASSERT_TRUE(edit_definition->simplified_input_schema);
    EXPECT_EQ(find(simple, "edit_document")->input_schema, nlohmann::ordered_json(*edit_definition->simplified_input_schema));
    EXPECT_NE(find(simple, "edit_document")->input_schema, find(all, "edit_document")->input_schema);
    EXPECT_NE(find(simple, "get_outline")->description, find(all, "get_outline")->description);
    // Names match in full: "annotate" is only the beginning of annotate_document.
    EXPECT_EQ(find(simple, "annotate"), simple.end());

    // The provider's record keeps name, description and schema.
    const auto provider_tool = to_provider_tool(*find(all, "search_document"));
    EXPECT_EQ(provider_tool.name, "search_document");
    EXPECT_EQ(provider_tool.description, find(all, "search_document")->description);
    EXPECT_EQ(provider_tool.parameters, find(all, "search_document")->input_schema);

    EXPECT_TRUE(select_chat_tools({}, {}).empty());
}

} // namespace
} // namespace ostrel::chat_context
