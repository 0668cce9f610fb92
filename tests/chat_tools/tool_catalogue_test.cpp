/*
 * Pins down how the chat tools are described and selected, so that a changed text, order, schema
 * or rule shows up as a failing test. Definitions are rendered as JSON text for one of two
 * complexities and compared byte for byte with golden files. Sizes, newline counts and a few
 * schemas are also checked against literals here, so a change copied into a golden file by mistake
 * can still fail. Other tests walk the whole catalogue, compare it with the page's copy, and check
 * how provider, model id and pinned variant lead to a complexity. The tests share no state and can
 * run in any order.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chat_tools/tool_catalogue.hpp"
#include "models/curated_catalogue.hpp"

namespace ostrel::chat_tools {
namespace {

// Reads the whole file in binary mode, so line ends arrive unchanged. A file that cannot be opened
// yields an empty string and no error; the comparison in expect_golden then fails, because the
// texts passed to it end in a newline and so are not empty.
std::string read_fixture(const std::string& name)
{
    std::ifstream file(std::string(OSTREL_CHAT_TOOLS_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<ChatToolDefinition> reading_definitions()
{
    return {define_search_document_tool(), define_semantic_search_tool(), define_get_outline_tool(),
            define_get_document_content_tool(), define_view_image_tool()};
}

// Renders the tools as one JSON array in the order given, so swapping two tools changes the text
// just as editing one does.
std::string definitions_text(const std::vector<ChatToolDefinition>& tools, ToolComplexity complexity)
{
    // ordered_json keeps members in the order they were inserted, where plain json would sort them
    // by key.
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const auto& tool : tools)
        all.push_back(definition_to_json(tool, complexity));
    // The two-space indent and the closing newline belong to the golden format: a golden file
    // saved without its last newline does not match.
    return all.dump(2) + "\n";
}

// Counts UTF-8 code points, for comparison with size(), which counts bytes. It expects well-formed
// UTF-8 and does not check for it.
std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they add
    // nothing. The two bytes of "ł", C5 82, count once: C5 masks to C0 and is counted, 82 masks to
    // 80 and is not.
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// Compares with the golden file; a difference leaves the actual text beside the test program
// (<name>.actual in the working folder) for review.
void expect_golden(const std::string& actual, const std::string& name)
{
    const std::string expected = read_fixture(name);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the expectation below reports the difference.
    if (actual != expected)
        std::ofstream(name + ".actual", std::ios::binary) << actual;
    // EXPECT lets the test go on after a mismatch, so one run can leave the .actual files of both
    // complexities.
    EXPECT_EQ(actual, expected) << name;
}

TEST(ToolCatalogue, ReadingDefinitionsMatchTheGoldenFiles)
{
    expect_golden(definitions_text(reading_definitions(), ToolComplexity::Full), "reading_tools_full.json");
    expect_golden(definitions_text(reading_definitions(), ToolComplexity::Simplified), "reading_tools_simplified.json");
}

TEST(ToolCatalogue, EditingDefinitionsMatchTheGoldenFiles)
{
    const std::vector<ChatToolDefinition> editing = {define_edit_document_tool(), define_append_content_tool()};
    expect_golden(definitions_text(editing, ToolComplexity::Full), "editing_tools_full.json");
    expect_golden(definitions_text(editing, ToolComplexity::Simplified), "editing_tools_simplified.json");
}

TEST(ToolCatalogue, AnnotationDefinitionsMatchTheGoldenFiles)
{
    // Under Simplified, annotate shows the schema its calls are validated against, though it is
    // not offered.
    const std::vector<ChatToolDefinition> annotation = {define_annotate_tool(), define_assess_tool(),
                                                        define_annotate_document_tool(), define_clear_markers_tool()};
    expect_golden(definitions_text(annotation, ToolComplexity::Full), "annotation_tools_full.json");
    expect_golden(definitions_text(annotation, ToolComplexity::Simplified), "annotation_tools_simplified.json");
}

TEST(ToolCatalogue, PlanAndPromptDefinitionsMatchTheGoldenFiles)
{
    // None is offered under Simplified; that form shows the one schema their calls are validated
    // against.
    const std::vector<ChatToolDefinition> orchestration = {define_create_plan_tool(), define_update_plan_tool(),
                                                           define_prompt_user_tool()};
    expect_golden(definitions_text(orchestration, ToolComplexity::Full), "plan_prompt_tools_full.json");
    expect_golden(definitions_text(orchestration, ToolComplexity::Simplified), "plan_prompt_tools_simplified.json");
}

TEST(ToolCatalogue, DescriptionSizes)
{
    // One text with its expected length in characters and in bytes. The two differ only where the
    // text has non-ASCII characters: the query description of semantic_search contains "ł" and
    // "ś", two bytes each, hence 114 characters and 116 bytes.
    struct Size {
        std::string text;
        std::size_t chars;
        std::size_t bytes;
    };
    const auto search = define_search_document_tool();
    const auto semantic = define_semantic_search_tool();
    const auto outline = define_get_outline_tool();
    const auto content = define_get_document_content_tool();
    const auto image = define_view_image_tool();
    const auto edit = define_edit_document_tool();
    const auto append = define_append_content_tool();
    const auto annotate = define_annotate_tool();
    const auto assess = define_assess_tool();
    const auto markers = define_annotate_document_tool();
    const auto clear = define_clear_markers_tool();
    const auto create_plan = define_create_plan_tool();
    const auto update_plan = define_update_plan_tool();
    const auto prompt_user = define_prompt_user_tool();
    // Texts are copied out of the definitions here. The simplified ones are optionals dereferenced
    // without a check, so a tool that loses its simplified description must lose its row too.
    const std::vector<Size> sizes = {
        {create_plan.description, 495, 495},
        {update_plan.description, 300, 300},
        {prompt_user.description, 462, 462},
        {annotate.description, 545, 545},
        {assess.description, 476, 476},
        {markers.description, 729, 731},
        {*markers.simplified_description, 118, 118},
        {clear.description, 309, 309},
        {*clear.simplified_description, 91, 91},
        {edit.description, 374, 374},
        {*edit.simplified_description, 127, 127},
        {edit.input_schema["properties"]["operations"]["items"]["oneOf"][1]["properties"]["position"]["description"], 65, 65},
        {append.description, 219, 219},
        {*append.simplified_description, 108, 108},
        {search.description, 118, 118},
        {semantic.description, 677, 679},
        {semantic.input_schema["properties"]["query"]["description"], 114, 116},
        {outline.description, 449, 451},
        {*outline.simplified_description, 147, 147},
        {content.description, 440, 444},
        {*content.simplified_description, 160, 160},
        {content.input_schema["properties"]["section"]["description"], 177, 177},
        {content.input_schema["properties"]["page"]["description"], 114, 114},
        {image.description, 934, 936},
        {image.input_schema["properties"]["path"]["description"], 153, 153},
    };
    for (const auto& size : sizes) {
        // The text itself is printed on failure, since the rows carry no name.
        EXPECT_EQ(characters(size.text), size.chars) << size.text;
        EXPECT_EQ(size.text.size(), size.bytes) << size.text;
    }
    // Sizes alone would miss a rewording of equal length, so the start of this text is fixed as
    // well.
    EXPECT_EQ(semantic.description.substr(0, 30), "Search across documents by mea");
    // A newline replaced by a space leaves both sizes as they were; counting newlines catches a
    // line structure that was lost that way.
    EXPECT_EQ(std::count(semantic.description.begin(), semantic.description.end(), '\n'), 11);
    EXPECT_EQ(std::count(image.description.begin(), image.description.end(), '\n'), 8);
    EXPECT_EQ(std::count(annotate.description.begin(), annotate.description.end(), '\n'), 13);
    EXPECT_EQ(std::count(assess.description.begin(), assess.description.end(), '\n'), 14);
    EXPECT_EQ(std::count(markers.description.begin(), markers.description.end(), '\n'), 10);
    EXPECT_EQ(std::count(clear.description.begin(), clear.description.end(), '\n'), 5);
    EXPECT_EQ(std::count(create_plan.description.begin(), create_plan.description.end(), '\n'), 14);
    EXPECT_EQ(std::count(update_plan.description.begin(), update_plan.description.end(), '\n'), 9);
    EXPECT_EQ(std::count(prompt_user.description.begin(), prompt_user.description.end(), '\n'), 14);
}

TEST(ToolCatalogue, SchemasSerialiseInByteOrder)
{
    // Members come out sorted by key at every level, for example description, maximum, minimum,
    // type. The raw strings use the delimiter j because the text contains a closing parenthesis
    // followed by a quote, as in "max: 10)", which would end a plain raw string early.
    EXPECT_EQ(define_semantic_search_tool().input_schema.dump(),
              R"j({"properties":{"limit":{"default":5,"description":"Max results to return (default: 5, max: 10)",)j"
              R"j("type":"integer"},"query":{"description":"Search query - use key concepts, not full questions. E.g. )j"
              R"j('kary umowne', 'termin płatności', 'wypowiedzenie umowy'","type":"string"},"scope":{"default":)j"
              R"j("document","description":"Search scope: 'document' = current doc only (default), 'all' = all )j"
              R"j(indexed documents. Use 'all' when user asks about other documents or needs cross-document )j"
              R"j(comparison.","enum":["document","all"],"type":"string"}},"required":["query"],"type":"object"})j");
    EXPECT_EQ(define_get_outline_tool().input_schema.dump(),
              R"j({"properties":{"depth":{"description":"Maximum heading depth to include (1 = top-level only). )j"
              R"j(Omit for all levels.","maximum":6,"minimum":1,"type":"integer"}},"required":[],"type":"object"})j");
    // Index 0 selects the update_step alternative, so this also fixes its place in oneOf. Only
    // action and step_id are required; status and result may be left out of a call.
    EXPECT_EQ(define_update_plan_tool().input_schema["properties"]["updates"]["items"]["oneOf"][0].dump(),
              R"j({"properties":{"action":{"const":"update_step"},"result":{"description":"Result/outcome of step",)j"
              R"j("type":"string"},"status":{"enum":["pending","in_progress","completed","skipped"],"type":"string"},)j"
              R"j("step_id":{"description":"Step ID (e.g., 'step_1')","type":"string"}},"required":["action","step_id"],)j"
              R"j("type":"object"})j");
}

TEST(ToolCatalogue, OstrelDefinitionMatchesTheGoldenFiles)
{
    const std::vector<ChatToolDefinition> ostrel = {define_execute_ostrel_tool()};
    expect_golden(definitions_text(ostrel, ToolComplexity::Full), "ostrel_tool_full.json");
    expect_golden(definitions_text(ostrel, ToolComplexity::Simplified), "ostrel_tool_simplified.json");
    // The golden files above hold the wording; these literals hold the length in characters, so a
    // regenerated golden file alone does not let a longer description through.
    EXPECT_EQ(characters(ostrel[0].description), 461u);
    EXPECT_EQ(characters(*ostrel[0].simplified_description), 178u);
}

// The fifteen tools in their order, under both complexities: category, requirements, whether
// offered, and which texts are the tool's own simplified ones. The texts themselves are the
// golden files of each group above.
TEST(ToolCatalogue, TheWholeCatalogueMatchesItsGoldenFile)
{
    nlohmann::ordered_json catalogue;
    // The catalogue is an ordered_json, so this order, Full before Simplified, is also the order
    // of the two keys in the golden file.
    for (const auto complexity : {ToolComplexity::Full, ToolComplexity::Simplified}) {
        nlohmann::ordered_json tools = nlohmann::ordered_json::array();
        nlohmann::ordered_json offered = nlohmann::ordered_json::array();
        for (const auto& tool : build_chat_tools()) {
            auto row = definition_to_json(tool, complexity);
            // Dropping the three texts keeps this golden file to the structure, so a reworded
            // description changes only the file of its own group.
            row.erase("description");
            row.erase("input_schema");
            row.erase("overview_text");
            // Both flags are false in every Full row, because a simplified text is used only under
            // Simplified. There, false means that the tool has no simplified form of its own.
            row["own_description"] = complexity == ToolComplexity::Simplified && tool.simplified_description.has_value();
            row["own_schema"] = complexity == ToolComplexity::Simplified && tool.simplified_input_schema.has_value();
            // The flag must be read before the row is moved into the array below; afterwards the
            // row no longer holds it.
            if (row["offered"].get<bool>())
                offered.push_back(tool.name);
            tools.push_back(std::move(row));
        }
        // The offered names are listed again beside the rows, so the set of tools offered under a
        // complexity can be read in one place, in catalogue order.
        catalogue[std::string(complexity_name(complexity))] = {{"tools", std::move(tools)}, {"offered", std::move(offered)}};
    }
    expect_golden(catalogue.dump(2) + "\n", "catalogue.json");
}

// Every tool runs through its record, and the framing the turn gives its result is the record's:
// only the four tools that quote the document are framed as its excerpt.
TEST(ToolCatalogue, EveryToolRunsAndFramesThroughItsRecord)
{
    std::vector<std::string> framed;
    for (const auto& tool : build_chat_tools()) {
        EXPECT_NE(tool.run, nullptr) << tool.name;
        EXPECT_FALSE(tool.page_label.empty()) << tool.name;
        // Two lookups must give the same pointer, which means they lead to one lasting record and
        // not to a fresh copy. Two null pointers would be equal as well, so the next line rules
        // that out.
        ASSERT_EQ(find_chat_tool(tool.name), find_chat_tool(tool.name));
        ASSERT_NE(find_chat_tool(tool.name), nullptr) << tool.name;
        if (tool.framing == ResultFraming::DocumentExcerpt)
            framed.push_back(tool.name);
    }
    // The comparison includes order: these names stand in the order in which the catalogue lists
    // them.
    EXPECT_EQ(framed, (std::vector<std::string>{"search_document", "semantic_search", "get_outline", "get_document_content"}));
    // Lookup takes exact names only. A known name with one letter added finds nothing, and neither
    // does an empty name; both give null.
    EXPECT_EQ(find_chat_tool("get_outlines"), nullptr);
    EXPECT_EQ(find_chat_tool(""), nullptr);
}

// The page reads the tools' names, categories and labels from its own copy of this catalogue;
// a tool added, renamed, moved or relabelled here without that file fails this test, which
// prints the file's whole expected text.
TEST(ToolCatalogue, ThePageListsEveryToolAsTheCatalogueDeclaresIt)
{
    // Built as an array, so the page's file must list the tools in catalogue order as well as with
    // the same values.
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (const auto& tool : build_chat_tools())
        expected.push_back({{"name", tool.name}, {"category", category_name(tool.category)}, {"label", tool.page_label}});
    std::ifstream file(OSTREL_PAGE_CHAT_TOOLS, std::ios::binary);
    // An assertion, because without the file there is nothing to parse and the comparison would
    // only hide the cause.
    ASSERT_TRUE(file) << OSTREL_PAGE_CHAT_TOOLS;
    // With exceptions turned off, malformed JSON gives a discarded value instead of throwing. It
    // does not equal the expected array, so the test still reaches the message that prints the
    // text the file needs.
    const auto page = nlohmann::ordered_json::parse(file, nullptr, false);
    EXPECT_EQ(page, expected) << OSTREL_PAGE_CHAT_TOOLS << " should read:\n" << expected.dump(2);
}

TEST(ToolComplexity, Rule)
{
    // A small catalogue made for this test, so the rows below do not depend on which models the
    // built-in one lists. Its pins contradict the sizes in the ids, 2b as Full and 405b as
    // Simplified, which shows that a pin wins over the size.
    models::CuratedCatalogue catalogue;
    auto pinned = [](std::string id, models::ToolSchemaVariant variant) {
        models::CuratedModel model;
        model.id = std::move(id);
        model.tool_schema = variant;
        return model;
    };
    catalogue.models.push_back(pinned("tiny-2b-tools", models::ToolSchemaVariant::Full));
    catalogue.models.push_back(pinned("huge-405b", models::ToolSchemaVariant::Simplified));
    // A listed model without a variant is treated by its id alone, so plain-8b comes out
    // Simplified by its size.
    models::CuratedModel unpinned;
    unpinned.id = "plain-8b";
    catalogue.models.push_back(unpinned);

    using enum ToolComplexity;
    // Any provider other than the exact, case-sensitive "llamacpp" gives Full. For llamacpp a pin
    // decides first, by exact id: Tiny-2B-tools misses the pin and falls back to its size.
    // Otherwise a number directly before b or B decides, with 70 as Full and 69 as Simplified. One
    // large number is enough, as in 235b-a22b. The oversized 99999999999 is passed over and the
    // search goes on to 70b. In a70-b the hyphen breaks the match, and non-ASCII digits do not
    // count. No model at all gives Simplified.
    const std::tuple<std::string, std::optional<std::string>, ToolComplexity> rows[] = {
        {"cloud", "chat-3.1-8b", Full},
        {"LlamaCpp", "x", Full},
        {"llamacpp", std::nullopt, Simplified},
        {"llamacpp", "tiny-2b-tools", Full},
        {"llamacpp", "huge-405b", Simplified},
        {"llamacpp", "Tiny-2B-tools", Simplified},
        {"llamacpp", "plain-8b", Simplified},
        {"llamacpp", "Example2.5-72B-Instruct", Full},
        {"llamacpp", "model-70b", Full},
        {"llamacpp", "x-69b", Simplified},
        {"llamacpp", "mix-8x7b", Simplified},
        {"llamacpp", "big3-235b-a22b", Full},
        {"llamacpp", "chat-3.1-8b", Simplified},
        {"llamacpp", "mini-3", Simplified},
        {"llamacpp", "over-99999999999b-then-70b", Full},
        {"llamacpp", "over-99999999999b", Simplified},
        {"llamacpp", "a70-b", Simplified},
        {"llamacpp", "\u0662\u0660\u0660b", Simplified},
    };
    for (const auto& [provider, model, expected] : rows) {
        // The view refers to the string inside the row, which outlives the call; it stays empty
        // for the row without a model.
        std::optional<std::string_view> id;
        if (model)
            id = *model;
        EXPECT_EQ(tool_complexity_for_model(provider, id, catalogue), expected) << provider << " " << model.value_or("-");
    }
    // The built-in catalogue pins its models by exact id.
    for (const auto& model : models::builtin_catalogue().models) {
        // Models without a pin are left out, since their result depends on the size rule tested
        // above.
        if (!model.tool_schema)
            continue;
        // Called without a catalogue, the function has to agree with the pins of the built-in one.
        EXPECT_EQ(tool_complexity_for_model("llamacpp", model.id),
                  *model.tool_schema == models::ToolSchemaVariant::Full ? Full : Simplified)
            << model.id;
    }
}

} // namespace
} // namespace ostrel::chat_tools
