// The seventeen built-in recipes: each text against its row of the tables it was written from,
// then its template and system text rendered by the registry's engine with the variables at
// their defaults.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/file_read.hpp"
#include "ostrels/builtin/builtin_ostrels.hpp"
#include "ostrels/ostrel_read.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/ostrel_write.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

// Checks each compiled-in recipe against an expected row, first as text and parsed fields, then as
// a rendered prompt. rows() gives the expectations in the order of builtin_ostrels(), and the test
// pairs the two by index. Each recipe text is compared with its bundled file, parsed, turned into
// JSON for the nested parts, and then rendered by the registry, which looks it up by id.
// expect_in_order() searches the rendered texts for the row's parts. Adding, removing or moving a
// built-in recipe needs the same change in rows().
struct Row {
    // The rows are filled by position, so two of these strings swapped in a row still compile and
    // show only as a failed comparison. tags holds the tag list joined with commas, as
    // joined_tags() writes it.
    std::string id, name, description, output, icon, category, version, tags;
    // Compared as text with dump(), so member order and number spelling count, as in
    // {"temperature":0.3,"max_tokens":500,"mode":"fast"}.
    std::string params;     // JSON of `params`
    std::string batch;      // JSON of `batch`, "" when absent
    // Parsed before the comparison, so white space does not matter, but ordered_json still
    // compares members in their order.
    std::string variables;  // JSON of `variables`
    // A part may span several lines and need not reach the next part; text between two parts is
    // not checked.
    std::vector<std::string> prompt_has; // lines of the rendered prompt, in order
    std::vector<std::string> system_has; // lines of the rendered system text, in order
};

// Writes the JSON of one select variable. options is spliced in as a finished JSON array, while
// def, label and description are put between quotes unescaped, so they must hold no quote or
// backslash. Options ["EU","US"] with default EU and label Jurisdiction give
// {"type":"select","options":["EU","US"],"default":"EU","label":"Jurisdiction"}.
std::string select(const std::string& options, const std::string& def, const std::string& label,
                   const std::string& description = "")
{
    // An empty description leaves the member out, as the jurisdiction and perspective variables
    // need.
    return R"({"type":"select","options":)" + options + R"(,"default":")" + def + R"(","label":")" + label + "\"" +
           (description.empty() ? "" : R"(,"description":")" + description + "\"") + "}";
}

// Takes whole numbers and appends .0 to each, with a fixed step of 1.0: a range of 3 to 10 with
// default 5 gives "min":3.0,"max":10.0,"step":1.0,"default":5.0. label and description are
// unescaped here too.
std::string slider(int min, int max, int def, const std::string& label, const std::string& description)
{
    return R"({"type":"slider","min":)" + std::to_string(min) + ".0,\"max\":" + std::to_string(max) +
           ".0,\"step\":1.0,\"default\":" + std::to_string(def) + R"(.0,"label":")" + label +
           R"(","description":")" + description + "\"}";
}

// The markup characters show whether rendering escapes the content: if < became &lt;, no search
// for this text would match.
const std::string kContent = "DOC <b>&</b>";
// The content as it stands between triple quotes in a prompt; the translate row expects it bare
// instead. It is written out apart from kContent, so both must change together.
const std::string kQuoted = "\"\"\"\nDOC <b>&</b>\n\"\"\"";

// Prompt parts are written as they look after rendering, with the default values already in place:
// "Length: standard" in summarize comes from the default of its length select, and "Maximum
// length: 6 words" in generate-title from a slider default of 6.0.
std::vector<Row> rows()
{
    // A lone mode member, for the recipe whose params hold no temperature.
    const std::string fast = R"("mode":"fast")";
    // Numbers come in as strings so that they land in the JSON exactly as typed: params("0.2",
    // "6000", "quality") gives {"temperature":0.2,"max_tokens":6000,"mode":"quality"}. An empty
    // max_tokens leaves that member out.
    auto params = [](const std::string& temperature, const std::string& max_tokens, const std::string& mode) {
        return "{\"temperature\":" + temperature + (max_tokens.empty() ? "" : ",\"max_tokens\":" + max_tokens) +
               ",\"mode\":\"" + mode + "\"}";
    };
    // risk-assessment lists "missing_clauses" twice, before and after the line on valid JSON, so
    // the prompt must contain it at both places. analyze-and-translate expects no more than a line
    // break in its prompt, so that row does not check whether the content appears. draft-playbook
    // expects "Customer <b>", the value the test gives to text variables, unescaped.
    return {
        {"summarize", "Summarize", "Create a concise summary in 2-3 sentences", "text", "summarize", "writing", "1.0.0",
         "writing,productivity", params("0.3", "500", "fast"), "",
         R"({"length":)" + select(R"(["brief","standard","detailed"])", "standard", "Summary Length",
                                  "How detailed should the summary be?") +
             R"(,"style":)" + select(R"(["paragraph","bullet points","executive"])", "paragraph", "Output Style",
                                     "Format of the summary") + "}",
         {"Summarize the following content.\n\nLength: standard\nStyle: paragraph\n\nContent:\n" + kQuoted + "\n"},
         {"You are a helpful writing assistant. Provide concise, accurate summaries that capture the key points.\n"}},
        {"expand", "Expand", "Expand and elaborate on the content with more detail", "text", "expand-text", "writing",
         "1.0.0", "writing,editing", params("0.5", "1500", "fast"), "",
         R"({"expansion-level":)" + slider(1, 3, 2, "Expansion Level", "How much to expand (1=slight, 3=extensive)") + "}",
         {"Expansion level: 2 (1=add some detail, 2=moderate expansion, 3=extensive elaboration)\n\nOriginal content:\n" +
              kQuoted + "\n\nExpand this content while:\n- Maintaining the original meaning and tone\n"
                        "- Adding relevant details and examples\n- Keeping a natural flow\n"},
         {"You are a skilled writer. Expand content naturally while preserving the original meaning and style.\n"}},
        {"simplify", "Simplify", "Simplify complex content to make it easier to understand", "text", "minimize-2",
         "writing", "1.0.0", "writing,editing", params("0.3", "1000", "fast"), "",
         R"({"target-audience":)" + select(R"(["general public","professional","technical","student"])",
                                           "general public", "Target Audience", "Who should be able to understand this?") + "}",
         {"Simplify the following content for a general public audience.\n\nOriginal content:\n" + kQuoted,
          "Make it:\n- Easier to understand\n- Clear and concise\n- Free of unnecessary jargon\n"
          "- Appropriate for the target audience\n"},
         {"You are an expert at explaining complex topics in simple terms. Simplify content while preserving the essential meaning.\n"}},
        {"refine", "Refine", "Polish prose for clarity, flow, and word choice while preserving meaning", "text", "feather",
         "writing", "1.0.0", "writing,editing", params("0.3", "2000", "fast"), "",
         R"({"focus":)" + select(R"(["balanced","clarity","concision","flow","word-choice"])", "balanced", "Focus",
                                 "What to prioritize when refining") + "}",
         {"Refine the following text. Improve prose quality while preserving the original meaning, voice, and intent.\n\n"
          "Focus: balanced\n\nOriginal:\n" + kQuoted,
          "- Keep the author's voice — do not rewrite in a generic style\n"},
         {"You are an expert editor. Refine prose without changing what the author is saying.\n\nSTRICT RULES:\n"
          "- Output ONLY the refined text, nothing else\n",
          "- Do NOT explain the changes\n- Preserve original formatting (paragraphs, lists, code blocks, headings)\n"}},
        {"change-tone", "Change Tone", "Rewrite text in a different tone while preserving meaning", "text",
         "sliders-horizontal", "writing", "1.0.0", "writing,editing,tone", params("0.4", "2000", "fast"), "",
         R"({"tone":)" + select(R"(["professional","formal","friendly","casual","assertive","empathetic","concise"])",
                                "professional", "Tone", "Target tone for the rewrite") + "}",
         {"Rewrite the following text in a professional tone.\n\nOriginal:\n" + kQuoted,
          "- Preserve original formatting (paragraphs, lists, headings)\n"},
         {"STRICT RULES:\n- Output ONLY the rewritten text, nothing else\n",
          "- Do NOT explain the changes\n- Do NOT add or remove information\n- Preserve original formatting\n"}},
        {"continue-writing", "Continue Writing", "Continue the content naturally in the author's style and voice", "text",
         "pen-line", "writing", "1.0.0", "writing,generation", params("0.6", "1000", "fast"), "",
         R"({"length":)" + select(R"(["sentence","paragraph","section"])", "paragraph", "Length", "How much to continue") + "}",
         {"Length to add: paragraph\n\nExisting text:\n" + kQuoted, "- Pick up exactly where the text ends — do not repeat it\n"},
         {"- Output ONLY the new continuation, nothing else\n- Do NOT repeat or summarize the existing text\n",
          "- Begin where the original text ends — start with appropriate spacing or a new paragraph\n"}},
        {"generate-title", "Generate Title", "Suggest a concise, descriptive title that captures the content", "text",
         "heading", "metadata", "1.0.0", "writing,metadata", params("0.4", "60", "fast"), "",
         R"({"max-words":)" + slider(2, 12, 6, "Max Words", "Maximum word count for the title") + R"(,"style":)" +
             select(R"(["descriptive","catchy","question","keyword"])", "descriptive", "Style", "Title style") + "}",
         {"Style: descriptive\nMaximum length: 6 words\n\nContent:\n" + kQuoted},
         {"You generate titles. Output exactly one title — plain text only.\n", "- No alternatives or numbered lists\n"}},
        {"action-items", "Action Items", "Extract actionable tasks, decisions, and follow-ups from the content", "text",
         "list-checks", "analysis", "1.0.0", "analysis,productivity,tasks", params("0.2", "800", "fast"), "",
         R"({"include":)" + select(R"(["tasks only","tasks and decisions","tasks, decisions, and questions"])",
                                   "tasks and decisions", "Include", "What to extract") + "}",
         {"Include: tasks and decisions\n\nContent:\n" + kQuoted,
          "### Tasks\n- [ ] Specific, actionable task — owner if mentioned\n- [ ] Another task\n\n### Decisions\n",
          "- If no items of a category exist, omit that section\n"},
         {"You extract action items from notes, meetings, and documents. Be precise — only surface what is actually there.\n"}},
        {"extract-key-points", "Extract Key Points", "Extract the main points and takeaways from content", "text", "list",
         "analysis", "1.0.0", "analysis,productivity", params("0.2", "500", "fast"), "",
         R"({"max-points":)" + slider(3, 10, 5, "Maximum Points", "Maximum number of key points to extract") + "}",
         {"Extract the top 5 key points from the following content.\n\nContent:\n" + kQuoted +
          "\n\nFormat as a numbered list:\n1. First key point\n2. Second key point\n...\n\n"
          "Focus on the most important and actionable takeaways.\n"},
         {"You are an analyst skilled at identifying key information. Extract the most important points concisely.\n"}},
        {"generate-tags", "Generate Tags", "Automatically generate relevant tags for the content", "list", "tag",
         "metadata", "1.0.0", "metadata,organization", params("0.2", "200", "fast"), "",
         R"({"max_tags":)" + slider(3, 10, 5, "Maximum Tags", "Maximum number of tags to generate") + "}",
         {"Analyze the following content and generate up to 5 relevant tags.\n\nContent:\n" + kQuoted,
          "[\"tag1\", \"tag2\", \"tag3\"]\nTags should be lowercase, single words or hyphenated phrases.\n"},
         {"You are a content analyzer. Generate relevant, specific tags that accurately describe the content."}},
        {"fix-grammar", "Fix Grammar", "Fix grammar, spelling, and punctuation errors", "text", "spell-check", "writing",
         "1.0.0", "writing,editing,proofreading", params("0.1", "2000", "fast"), "", "{}",
         {"Fix any grammar, spelling, and punctuation errors in the following text.\n\nText:\n" + kQuoted +
          "\n\nProvide only the corrected text. Do not explain the changes.\n"
          "Preserve the original meaning, tone, and style.\n"},
         {"You are a professional proofreader. Fix errors while preserving the author's voice and intent.\n"}},
        {"analyze-and-translate", "Extract & Translate",
         "Extract key points from content and translate them to a chosen language", "text", "workflow", "advanced",
         "3.0.0", "writing,translation,chain", "{" + fast + "}", "", "{}", {"\n"},
         {"You are a helpful assistant for document analysis and translation.\n"}},
        {"risk-assessment", "Risk Assessment", "Analyze document for risks with per-section granular assessment",
         "traffic_light", "scale", "analysis", "2.3.1", "analysis,legal,risk", params("0.2", "6000", "quality"),
         R"({"shared_context":"definitions"})",
         R"({"jurisdiction":)" + select(R"(["EU","US","UK","International","Polish"])", "EU", "Jurisdiction") +
             R"(,"perspective":)" + select(R"(["receiving party","providing party","neutral"])", "receiving party",
                                           "Perspective") + "}",
         {"Analyze the following EU document from receiving party perspective for potential risks, issues, and concerns.\n",
          "\"missing_clauses\"", "Respond ONLY with valid JSON (no markdown, no preamble):\n{\n",
          "\"overall_status\"", "\"assessments\"", "\"missing_clauses\"", "Document:\n" + kQuoted + "\n"},
         {"You are a legal and risk analysis expert. Analyze documents for risks and issues.\n"
          "CRITICAL: Output ONLY valid JSON. No markdown code fences, no explanation, no preamble.\n"
          "Only flag genuine concerns — do not over-flag or create false positives.\n"}},
        {"plain-language-notes", "Plain-Language Notes",
         "Annotate confusing clauses and legal jargon with plain-language explanations", "annotations", "highlight",
         "analysis", "1.0.0", "analysis,legal,annotations", params("0.2", "6000", "quality"), "", "{}",
         {"Respond ONLY with valid JSON (no markdown, no preamble):\n{\n  \"annotations\"", "\"note\"",
          "Document:\n" + kQuoted + "\n"},
         {"You are a legal translator who turns dense contract language into plain\n"
          "language a client can understand. You EXPLAIN, you do not judge.\n"
          "CRITICAL: Output ONLY valid JSON. No markdown code fences, no explanation,\nno preamble.\n"}},
        {"translate", "Translate", "Translate the content into a chosen language", "text", "globe", "translation",
         "1.0.0", "translation,language", params("0.2", "2000", "fast"), "",
         R"({"formality":)" + select(R"(["formal","neutral","casual"])", "neutral", "Formality", "Tone of the translation.") +
             R"(,"target-language":)" + select(R"(["English","German","Spanish","French","Italian","Polish"])",
                                               "English", "Target language", "Language to translate the content into.") + "}",
         {"into English", "\n\nDOC <b>&</b>\n"},
         {"You are a translation engine. Your ONLY output is the translated text in English.\n\nSTRICT RULES:\n"
          "- Output ONLY the translation, nothing else\n",
          "- Do NOT add explanations, notes, or commentary\n- Do NOT wrap the translation in quotes\n"
          "- Preserve the original formatting (paragraphs, lists, etc.)\n- Match the formality level: neutral\n"}},
        {"playbook-check", "Playbook Check",
         "Check the whole document against an approved playbook, position by position, with a verbatim quote as evidence.",
         "playbook_verdicts", "clipboard-check", "analysis", "1.0.1", "analysis,legal,playbook",
         R"({"temperature":0.0,"mode":"quality"})", R"({"shared_context":"definitions"})", "{}",
         {"Contract section:\n" + kQuoted + "\n"},
         {"\"meets_preferred\"", "\"meets_acceptable\"", "\"meets_neither\"", "\"not_in_section\"",
          R"({"findings": [{"position": "p01", "verdict": "not_in_section", "quote": "", "reason": ""}, ...]})"}},
        {"draft-playbook", "Draft Playbook",
         "Draft a playbook from your own contract template, one position per clause, each with the quote it came from.",
         "text", "clipboard-list", "analysis", "1.0.1", "legal,playbook", params("0.2", "6000", "quality"), "",
         R"({"our_side":{"type":"text","placeholder":"for example, Customer","label":"Our side",)"
         R"("description":"The party whose positions the playbook protects."}})",
         {"Our side: Customer <b>\n\nContract template:\n" + kQuoted + "\n"},
         {"| Priority: high / medium / low | Priorytet: wysoki / średni / niski |\n", "| Source | Źródło |\n", "RULES:\n"}},
    };
}

// Joins in list order with no comma at the ends, so the tags writing and tone give "writing,tone"
// and an empty list gives "". A different tag order fails the comparison.
std::string joined_tags(const std::vector<std::string>& tags)
{
    std::string out;
    for (const auto& tag : tags)
        out += (out.empty() ? "" : ",") + tag;
    return out;
}

// Each of `parts` in `text`, one after the other.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts, const std::string& what)
{
    // from is the byte just past the last match. Parts therefore cannot overlap, and a part listed
    // twice has to occur twice.
    std::size_t from = 0;
    for (const auto& part : parts) {
        const auto at = text.find(part, from);
        // A fatal failure leaves this function but not the caller, so a missing prompt part skips
        // the remaining prompt parts while the system text is still checked.
        ASSERT_NE(at, std::string::npos) << what << ": missing after byte " << from << ":\n" << part << "\n--- in:\n" << text;
        from = at + part.size();
    }
}

TEST(BuiltinRecipes, EachTextMatchesItsRowAndRenders)
{
    // Declared before the registry so that it is destroyed after it; the registry is set up on
    // this directory instead of the user's own.
    testing::TempDir home;
    auto made = init_ostrel_registry(OstrelConfig(home.path()));
    ASSERT_TRUE(made) << made.error().message();
    // The first star opens the Result, the second the pointer inside. made keeps hold of the
    // registry and must outlive this reference.
    const auto& registry = **made;

    const auto table = rows();
    const auto builtins = builtin_ostrels();
    // Fatal, since the loop uses the table's index on builtins and a shorter list would be read
    // past its end.
    ASSERT_EQ(builtins.size(), table.size());
    // A fatal check inside the loop ends the whole test, so the recipes after it go unchecked; the
    // trace names the one that failed.
    for (std::size_t index = 0; index < table.size(); ++index) {
        const Row& row = table[index];
        const BuiltinOstrel& builtin = builtins[index];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(builtin.id, row.id);
        // The compiled-in text is the reviewed file byte for byte.
        auto file = read_file_bytes(std::filesystem::path(OSTREL_BUNDLED_OSTRELS_DIR) / (row.id + ".yaml"));
        // The file is dereferenced on the next line, so a missing one has to stop the test here.
        ASSERT_TRUE(file);
        EXPECT_EQ(builtin.yaml, *file);

        auto recipe = parse_ostrel_yaml(builtin.yaml);
        ASSERT_TRUE(recipe) << recipe.error().message();
        // The nested parts are compared in their written form, which also puts ostrel_to_json()
        // under test.
        const auto json = ostrel_to_json(*recipe);
        EXPECT_EQ(recipe->id, row.id);
        EXPECT_EQ(recipe->name, row.name);
        EXPECT_EQ(recipe->description, row.description);
        EXPECT_EQ(json["output"]["type"], row.output);
        // The flag has to be set for risk-assessment and unset for the other recipes.
        EXPECT_EQ(recipe->output.missing_clauses, row.id == "risk-assessment");
        EXPECT_FALSE(recipe->output.schema);
        EXPECT_EQ(recipe->ui.icon, row.icon);
        EXPECT_EQ(recipe->ui.category, row.category);
        EXPECT_TRUE(recipe->meta.builtin);
        EXPECT_EQ(recipe->meta.author, "Ostrel Team");
        EXPECT_EQ(recipe->meta.version, row.version);
        EXPECT_EQ(joined_tags(recipe->meta.tags), row.tags);
        // The engine must come out as Llm without the YAML naming one, so these two checks
        // together pin the default. The leading line break limits the search to a key at the start
        // of a line.
        EXPECT_EQ(recipe->engine, EngineType::Llm);
        EXPECT_EQ(builtin.yaml.find("\nengine:"), std::string_view::npos);
        EXPECT_EQ(json["params"].dump(), row.params);
        // json is const, and reading a missing key with [] is not allowed there, so contains()
        // comes first. A recipe without batch compares as an empty string.
        EXPECT_EQ(json.contains("batch") ? json["batch"].dump() : "", row.batch);
        EXPECT_EQ(json["variables"], nlohmann::ordered_json::parse(row.variables));
        // Literal blocks, each ending in one line break.
        ASSERT_TRUE(recipe->system);
        // The YAML style | keeps one final line break, so text ending in none or in two means the
        // block was written another way. The pointer to the system text is valid because the
        // optional was checked just above.
        for (const std::string* text : {&recipe->template_text, &*recipe->system}) {
            EXPECT_TRUE(text->ends_with("\n"));
            EXPECT_FALSE(text->ends_with("\n\n"));
        }
        // Searching the raw text catches styles that may parse to the same value, such as a quoted
        // string; |- and > do not match either.
        EXPECT_NE(builtin.yaml.find("\ntemplate: |\n"), std::string_view::npos);
        EXPECT_NE(builtin.yaml.find("\nsystem: |\n"), std::string_view::npos);

        ExecutionContext context;
        context.content = kContent;
        // Each value is chosen by the kind of its variable; a kind other than the three below
        // would be left unset.
        for (const auto& [name, def] : recipe->variables) {
            // A text variable has no default in the table, so it gets a value with markup, which
            // must reach the prompt unescaped. The select and slider defaults are dereferenced,
            // which relies on each having one, as select() and slider() write it. The slider's
            // number is cast to int so that 5.0 prints as 5, as in "Extract the top 5 key points".
            if (std::holds_alternative<VariableDef::Text>(def.kind))
                context.variables[name] = "Customer <b>";
            else if (const auto* choice = std::get_if<VariableDef::Select>(&def.kind))
                context.variables[name] = *choice->default_value;
            else if (const auto* range = std::get_if<VariableDef::Slider>(&def.kind))
                context.variables[name] = static_cast<int>(*range->default_value);
        }
        auto rendered = registry.render(row.id, context);
        ASSERT_TRUE(rendered) << rendered.error().message();
        expect_in_order(rendered->prompt, row.prompt_has, "prompt");
        ASSERT_TRUE(rendered->system);
        expect_in_order(*rendered->system, row.system_has, "system");
        // Opening braces left in the output mean a placeholder the engine did not fill;
        // expect_in_order() would miss one lying between two parts.
        EXPECT_EQ(rendered->prompt.find("{{"), std::string::npos);
        EXPECT_EQ(rendered->system->find("{{"), std::string::npos);
    }
}

} // namespace
} // namespace ostrel
