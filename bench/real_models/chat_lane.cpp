// The chat with tools about a lease (a question, an edit, a new clause, a quotation) and the
// built-in recipes, each through the program's commands as the page sends them, with one chat
// model. Every reply the model server gave is read back from the program's record, to count the
// requests and prompt tokens of a turn and to tell which forms of tool call and tag the model
// wrote; with --capture they are written out as the fixtures `make test` replays.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

#include <re2/re2.h>

#include "json_schema/schema_validator.hpp"
#include "ostrels/output_schema.hpp"
#include "ostrels/prompt_delimiters.hpp"
#include "providers/local/text_tool_calls.hpp"
#include "real_models/real_lane.hpp"
#include "util/code_fence.hpp"

namespace ostrel::bench {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The steady clock never goes backwards, so a change of the system time during a long turn can't
// distort the figure.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// the negative values a plain char can hold in UTF-8 text.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every needle must occur, in any order and without regard to case. An empty list is satisfied by
// any text, which is why run_turn also asks for at least one mutation.
bool contains_all(const std::string& text, const json& expected)
{
    const std::string haystack = lower(text);
    return std::all_of(expected.begin(), expected.end(),
                       [&](const json& needle) { return haystack.find(lower(needle.get<std::string>())) != std::string::npos; });
}

// One needle is enough, so the expected list can hold several spellings of one answer. Unlike
// contains_all, an empty list gives false.
bool contains_any(const std::string& text, const json& expected)
{
    const std::string haystack = lower(text);
    return std::any_of(expected.begin(), expected.end(),
                       [&](const json& needle) { return haystack.find(lower(needle.get<std::string>())) != std::string::npos; });
}

// A reply that only calls tools may have null content or none at all. Both come back as an empty
// string, so callers can search the result without a check.
std::string content_of(const json& reply)
{
    const auto& message = reply["reply"]["choices"][0]["message"];
    return message.contains("content") && message["content"].is_string() ? message["content"].get<std::string>() : "";
}

std::vector<std::string> tools_of(const json& reply)
{
    std::vector<std::string> names;
    for (const auto& name : reply.value("tools", json::array()))
        names.push_back(name.get<std::string>());
    return names;
}

// What a user would see that is not theirs: tags, think tags, and calls of the turn's tools.
std::vector<std::string> left_as_text(const std::string& answer, const std::vector<std::string>& tools)
{
    // Marks are listed in the order of the array, each once however often it occurs, and the first
    // call found in the text comes last.
    std::vector<std::string> left;
    for (const char* mark : {"[MEMORY:", "[CONSTRAINT:", "<think>", "</think>", "<tool_call>", "</tool_call>"})
        if (answer.find(mark) != std::string::npos)
            left.emplace_back(mark);
    if (auto call = providers::find_text_tool_calls(answer, tools).first)
        left.push_back("a call of " + call->name);
    return left;
}

// The forms of tool call and tag a reply was written in, as the report names them.
std::vector<std::string> forms_of(const json& reply)
{
    std::vector<std::string> forms;
    const auto& message = reply["reply"]["choices"][0]["message"];
    if (message.contains("tool_calls") && message["tool_calls"].is_array() && !message["tool_calls"].empty())
        forms.emplace_back("the structured field");
    const std::string text = content_of(reply);
    // Counts occurrences that don't overlap, since the search resumes after each match. "<think>"
    // doesn't match inside "</think>", so the two tags are counted apart.
    auto count = [&](std::string_view needle) {
        std::size_t found = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++found;
        return found;
    };
    if (count("<tool_call>") >= 2)
        forms.emplace_back("two <tool_call> blocks");
    else if (count("<tool_call>") == 1)
        forms.emplace_back("a <tool_call> block");
    // The patterns are static so that each is compiled once, not for every reply. This one wants a
    // string after the key: {"function": "x"} matches, while the nested {"function": {"name":
    // "x"}} does not.
    static const RE2 function_key(R"re("function"\s*:\s*")re");
    static const RE2 array_of_calls(R"re(\[\s*\{[^\[\]]*"(name|function)")re");
    // The name must be unquoted letters and underscores: [search_document, {…}] matches,
    // ["search_document", {…}] does not.
    static const RE2 bracket_form(R"re(\[\s*[A-Za-z_]+\s*,\s*\{)re");
    // With (?m) the caret matches at the start of any line, so an object below a sentence or a
    // fence line is found too, provided "name" or "arguments" is its first key.
    static const RE2 bare_object(R"re((?m)^\s*\{\s*"(name|arguments)")re");
    if (RE2::PartialMatch(text, function_key))
        forms.emplace_back("{\"function\": …} object");
    if (RE2::PartialMatch(text, array_of_calls))
        forms.emplace_back("a JSON array of calls");
    if (RE2::PartialMatch(text, bracket_form))
        forms.emplace_back("[tool_name, {args}]");
    // An object inside a <tool_call> block would match as well, so the bare form is considered
    // only without that tag. A second "name" key anywhere in the text is what marks a second call.
    if (count("<tool_call>") == 0 && RE2::PartialMatch(text, bare_object))
        forms.emplace_back(count("\"name\"") >= 2 ? "a bare object and a second call" : "a bare object");
    // Only the first tag is placed. "First" means nothing but blanks before it, and it wins when
    // the tag is the whole reply. "Last" means no line feed after the tag, or only blanks after
    // its closing bracket. If the bracket is missing, npos + 1 wraps to 0 and the search covers
    // the whole text, which then isn't blank.
    if (const auto tag = text.find("[MEMORY:"); tag != std::string::npos) {
        const bool first = text.find_first_not_of(" \n") == tag;
        const bool last = text.find('\n', tag) == std::string::npos || text.find_first_not_of(" \n", text.find(']', tag) + 1) == std::string::npos;
        forms.emplace_back(first ? "[MEMORY:] first" : last ? "[MEMORY:] last" : "[MEMORY:] in the middle");
    }
    if (text.find("[CONSTRAINT:") != std::string::npos)
        forms.emplace_back("[CONSTRAINT:]");
    // Compares totals, so a closed pair followed by one more </think> gives 2 > 1 and is reported,
    // while a single closed pair is not.
    if (count("</think>") > count("<think>"))
        forms.emplace_back("a stray </think>");
    return forms;
}

// A reply as the fixtures keep it: what the reader reads, without the server's clock and the
// path of the model file on the machine that captured it.
json fixture_reply(const json& recorded)
{
    // Works on a copy, so the recorded reply keeps its timings. Erasing a key that isn't there
    // does nothing.
    json reply = recorded["reply"];
    for (const char* key : {"timings", "created", "id", "system_fingerprint", "model"})
        reply.erase(key);
    return {{"tools", recorded.value("tools", json::array())}, {"reply", reply}};
}

// Returns null after a status other than 200 and a discarded value for a body that isn't JSON.
// Neither is an object, so the callers' one is_object() test covers both failures.
json call_or_report(testing::ServedProgram& program, const std::string& command, const json& args)
{
    const auto answer = program.call(command, args);
    if (answer.status != 200) {
        std::cerr << "real models: " << command << " answered " << answer.status << ": " << answer.body.substr(0, 400) << "\n";
        return json();
    }
    return json::parse(answer.body, nullptr, false);
}

TurnFigures run_turn(LaneProgram& lane, const PreparedModel& model, const json& turn, const std::string& document,
                     std::size_t& replies_seen, json& captured)
{
    TurnFigures figures;
    figures.kind = turn["kind"];
    const auto path = lane.workspace / "lease.md";
    const auto start = Clock::now();
    const json answer = call_or_report(lane.program, "chat_document_with_tools",
                                       {{"provider", "Local"},
                                        {"documentId", "doc_lease00000001"},
                                        {"message", turn["message"]},
                                        {"documentTitle", "Residential Lease"},
                                        {"documentContent", document},
                                        {"filePath", path.string()},
                                        {"model", model.model_id}});
    // Taken before the record is read, so that the time covers the command alone.
    figures.seconds = seconds_since(start);
    // Read even when the command failed: this moves replies_seen past the turn's replies, which
    // would otherwise be counted in the next turn.
    const auto replies = replies_since(lane.replies, replies_seen);
    figures.requests = replies.size();
    std::vector<std::string> tools;
    for (const auto& reply : replies) {
        const auto& usage = reply["reply"].value("usage", json::object());
        // Keeps the first prompt size that isn't zero, while the evaluated tokens are summed. Two
        // requests with prompts of 900 and 1100 tokens, of which the server evaluated 900 and 200,
        // give 900 and 1100.
        if (figures.prompt_tokens == 0)
            figures.prompt_tokens = usage.value("prompt_tokens", 0);
        figures.processed_tokens += reply["reply"].value("timings", json::object()).value("prompt_n", 0);
        for (auto& form : forms_of(reply))
            if (std::find(figures.forms.begin(), figures.forms.end(), form) == figures.forms.end())
                figures.forms.push_back(std::move(form));
        // The tool names come from the first reply that lists some; left_as_text needs them to
        // recognise a call in the answer.
        if (tools.empty())
            tools = tools_of(reply);
    }
    // Built before the answer is checked, so a turn that failed still leaves its replies in the
    // capture.
    json turn_capture = {{"kind", turn["kind"]}, {"message", turn["message"]}, {"replies", json::array()}};
    for (const auto& reply : replies)
        turn_capture["replies"].push_back(fixture_reply(reply));
    if (!answer.is_object()) {
        // The report counts turns whose list isn't empty, so a turn without an answer shows up in
        // that column too.
        figures.left_as_text.emplace_back("no answer");
        captured["turns"].push_back(std::move(turn_capture));
        return figures;
    }
    for (const auto& call : answer.value("tool_calls", json::array())) {
        // Failed calls are named as well. One call without an error is enough for tool_ran, and a
        // missing is_error counts as no error.
        figures.tools.push_back(call.value("tool_name", ""));
        figures.tool_ran = figures.tool_ran || !call.value("is_error", false);
    }
    const std::string content = answer.value("content", "");
    // The mutations are searched as JSON text, in which quotes and line feeds appear escaped.
    const std::string mutations = answer.value("mutations", json::array()).dump();
    const bool edits = figures.kind == "edit" || figures.kind == "clause";
    // An edit must stage every expected text, and what the model says about it in its answer
    // doesn't count. For the other kinds, any one expected text in the answer will do.
    figures.staged_right = edits && answer.value("mutations", json::array()).size() > 0 && contains_all(mutations, turn["expect"]);
    figures.answered_right = edits ? figures.staged_right : contains_any(content, turn["expect"]);
    figures.left_as_text = left_as_text(content, tools);
    turn_capture["answer"] = {{"status", answer.value("status", "")}, {"content", content}};
    captured["turns"].push_back(std::move(turn_capture));
    return figures;
}

bool valid_for_type(const std::string& output_type, const std::string& answer, const std::string& input)
{
    // A text answer is valid when it isn't empty and has no delimiters of the prompt left to
    // remove.
    if (output_type == "text")
        return !answer.empty() && without_prompt_delimiters(answer, input) == answer;
    const auto named = std::find(kOutputTypeNames.begin(), kOutputTypeNames.end(), output_type);
    if (named == kOutputTypeNames.end())
        return false;
    // The position of the name is cast to the enum, so kOutputTypeNames must keep the order of
    // OutputType.
    const auto format = response_format_for_output(static_cast<OutputType>(named - kOutputTypeNames.begin()), std::nullopt);
    const auto value = json::parse(strip_code_fence(answer), nullptr, false);
    if (!format || value.is_discarded())
        return false;
    auto validator = json_schema::SchemaValidator::compile((*format)["json_schema"]["schema"]);
    return validator && validator->is_valid(value);
}

// Renders the recipe first, then sends the result as a chat; only the chat is timed. If rendering
// fails, the figures stay invalid and nothing is added to the capture.
RecipeFigures run_recipe(LaneProgram& lane, const PreparedModel& model, const std::string& id, const std::string& document,
                         std::size_t& replies_seen, json& captured)
{
    RecipeFigures figures;
    figures.id = id;
    const json rendered = call_or_report(lane.program, "render_ostrel",
                                         {{"id", id}, {"context", {{"content", document}, {"variables", json::object()}}},
                                          {"provider", "Local"}});
    if (!rendered.is_object())
        return figures;
    figures.output_type = rendered.value("output_type", "");
    // The extra braces make messages an array holding one object; without them it would be the
    // object itself.
    json request = {{"messages", {{{"role", "user"}, {"content", rendered["prompt"]}}}}, {"model", model.model_id}};
    if (rendered.contains("system") && rendered["system"].is_string())
        request["system"] = rendered["system"];
    const auto& params = rendered.value("params", json::object());
    // Copied only when it is a number, so the request omits the key instead of carrying a null.
    if (params.contains("max_tokens") && params["max_tokens"].is_number())
        request["max_tokens"] = params["max_tokens"];
    if (params.contains("temperature") && params["temperature"].is_number())
        request["temperature"] = params["temperature"];
    const auto start = Clock::now();
    const json answer = call_or_report(lane.program, "chat",
                                       {{"provider", "Local"}, {"request", request}, {"outputType", figures.output_type}});
    figures.seconds = seconds_since(start);
    const auto replies = replies_since(lane.replies, replies_seen);
    json recipe_capture = {{"id", id}, {"output_type", figures.output_type}, {"replies", json::array()}};
    for (const auto& reply : replies)
        recipe_capture["replies"].push_back(fixture_reply(reply));
    captured["recipes"].push_back(std::move(recipe_capture));
    if (!answer.is_object())
        return figures;
    const std::string content = answer.value("content", "");
    // Judged on the model's last raw reply, while valid is judged on the program's answer, so a
    // recipe can be both framed and valid.
    figures.framed = figures.output_type == "text" && !replies.empty() &&
                     without_prompt_delimiters(content_of(replies.back()), document) != content_of(replies.back());
    figures.valid = valid_for_type(figures.output_type, content, document);
    return figures;
}

} // namespace

// Reads the file from the start and skips the first `offset` lines. With offset 3 and five lines,
// the fourth and fifth are returned and offset becomes 5. A file that can't be opened gives no
// replies and leaves offset alone. A line that isn't JSON still counts, so the offset stays in
// step with the file.
std::vector<json> replies_since(const std::filesystem::path& file, std::size_t& offset)
{
    std::vector<json> replies;
    std::ifstream in(file);
    std::string line;
    for (std::size_t line_idx = 0; std::getline(in, line); ++line_idx)
        if (line_idx >= offset) {
            replies.push_back(json::parse(line, nullptr, false));
            offset = line_idx + 1;
        }
    return replies;
}

// Turns run before recipes and share one replies_seen, so each reply is credited to the step that
// caused it. The model is unloaded only after both.
ChatFigures run_chat_lane(LaneProgram& lane, const PreparedModel& model, const json& scenario,
                          const std::optional<std::filesystem::path>& capture)
{
    ChatFigures figures;
    figures.model = model.repo;
    const std::string document = scenario["document"];
    std::size_t replies_seen = 0;
    replies_since(lane.replies, replies_seen); // the replies of models before this one
    json captured = {{"model", model.repo}, {"file", model.file}, {"turns", json::array()}, {"recipes", json::array()}};

    for (const auto& turn : scenario["turns"]) {
        // Each turn starts from the lease as written: the staged edits of a turn are the user's to accept.
        std::ofstream(lane.workspace / "lease.md", std::ios::trunc) << document;
        std::cerr << "real models: " << model.repo << ": " << turn["kind"].get<std::string>() << "\n";
        figures.turns.push_back(run_turn(lane, model, turn, document, replies_seen, captured));
        // True only after the first turn, whose time includes loading the model. The order of the
        // scenario's turns therefore decides which kind carries that cost.
        if (figures.turns.size() == 1)
            figures.load_seconds = figures.turns.front().seconds;
    }
    // Recipes get the lease from its heading on, while turns get the whole document. The heading
    // must be present: substr throws std::out_of_range when find returns npos.
    const std::string body = document.substr(document.find("# Residential Lease"));
    for (const auto& id : scenario["recipes"]) {
        std::cerr << "real models: " << model.repo << ": recipe " << id.get<std::string>() << "\n";
        figures.recipes.push_back(run_recipe(lane, model, id, body, replies_seen, captured));
    }
    if (capture) {
        std::filesystem::create_directories(*capture);
        // Named after the part of the repo behind the slash: "owner/some-model" becomes
        // "some-model.json". Without a slash, npos + 1 is 0 and the whole name is used. An earlier
        // capture of that name is overwritten.
        std::ofstream(*capture / (model.repo.substr(model.repo.find('/') + 1) + ".json"), std::ios::trunc)
            << captured.dump(1) << "\n";
    }
    (void)lane.program.call("unload_local_model", json::object());
    return figures;
}

} // namespace ostrel::bench
