#include "providers/local/text_tool_calls.hpp"

#include <algorithm>
#include <vector>

#include <re2/re2.h>

#include "providers/local/repair_json.hpp"
#include "util/white_space.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

// One bracketed stretch of the text: the positions of its opening and its closing character.
struct Bracketed {
    std::size_t open = 0;
    std::size_t close = 0;
};

struct Brackets {
    std::vector<Bracketed> matched;           // by opening position
    std::optional<std::size_t> first_unclosed; // the outermost "{" or "[" never closed
};

// Every matching pair of braces and brackets in one pass. Quotes count only inside a bracket
// (outside, a double quote is prose), where they open and close strings whose brackets do not
// count; a closer that does not match the innermost opener is prose too.
Brackets match_brackets(std::string_view text)
{
    Brackets found;
    std::vector<std::size_t> open;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '{' || c == '[') {
            open.push_back(pos);
        } else if (c == '"' && !open.empty()) {
            in_string = true;
        } else if ((c == '}' || c == ']') && !open.empty() && text[open.back()] == (c == '}' ? '{' : '[')) {
            found.matched.push_back({open.back(), pos});
            open.pop_back();
        }
    }
    if (!open.empty())
        found.first_unclosed = open.front();
    std::sort(found.matched.begin(), found.matched.end(),
              [](const Bracketed& left, const Bracketed& right) { return left.open < right.open; });
    return found;
}

bool is_offered(std::span<const std::string> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

const ordered_json* member(const ordered_json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

ordered_json input_of(const ordered_json& object)
{
    if (const auto* arguments = member(object, "arguments"))
        return *arguments;
    if (const auto* parameters = member(object, "parameters"))
        return *parameters;
    return ordered_json::object();
}

bool mentions_a_call(std::string_view text)
{
    return text.find("\"name\"") != std::string_view::npos || text.find("\"function\"") != std::string_view::npos ||
           text.find("'name'") != std::string_view::npos;
}

std::optional<ordered_json> read_value(std::string_view text)
{
    if (auto value = parse_json_value(text))
        return value;
    // Almost-JSON (single quotes, a trailing comma) is repaired only where it names a call: the
    // repair keeps the text from its first brace, which for any other text means nothing.
    if (text.front() == '{' && mentions_a_call(text))
        return repair_json(text);
    return std::nullopt;
}

// [tool_name, {…}]: the tool's name without quotes, then its arguments.
std::optional<TextToolCall> bracket_form(std::string_view text, std::span<const std::string> names)
{
    static const RE2 pattern(R"((?s)^\[\s*([A-Za-z_][A-Za-z0-9_.\-]*)\s*,\s*(\{.*\})\s*\]$)");
    re2::StringPiece name;
    re2::StringPiece arguments;
    if (!RE2::FullMatch(re2::StringPiece(text.data(), text.size()), pattern, &name, &arguments))
        return std::nullopt;
    const std::string tool(name.data(), name.size());
    if (!is_offered(names, tool))
        return std::nullopt;
    auto input = read_value(std::string_view(arguments.data(), arguments.size()));
    if (!input || !input->is_object())
        return std::nullopt;
    return TextToolCall{tool, std::move(*input)};
}

// An object written as a call, whatever tool it names: a "name" or a "function" and its arguments.
bool is_call_shaped(const ordered_json& value)
{
    const auto* name = member(value, "name");
    const auto* function = member(value, "function");
    const bool named = (name != nullptr && name->is_string()) || (function != nullptr && function->is_string()) ||
                       (function != nullptr && member(*function, "name") != nullptr);
    const bool has_input = member(value, "arguments") != nullptr || member(value, "parameters") != nullptr ||
                           (function != nullptr && member(*function, "arguments") != nullptr);
    return named && has_input;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_white_space_back(std::string_view text, std::size_t pos)
{
    while (pos > 0 && is_ascii_space(text[pos - 1]))
        --pos;
    return pos;
}

std::size_t skip_white_space(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && is_ascii_space(text[pos]))
        ++pos;
    return pos;
}

// The stretch a found call takes in the text: its JSON, and the <tool_call> tags or the fence
// around it when there are any.
std::pair<std::size_t, std::size_t> call_stretch(std::string_view text, const Bracketed& call)
{
    std::size_t start = call.open;
    std::size_t end = call.close + 1;
    const std::size_t before = skip_white_space_back(text, start);
    const std::size_t after = skip_white_space(text, end);
    const std::string_view head = text.substr(0, before);
    const std::string_view tail = text.substr(after);
    if (head.ends_with("<tool_call>")) {
        start = before - std::string_view("<tool_call>").size();
        end = tail.starts_with("</tool_call>") ? after + std::string_view("</tool_call>").size() : end;
    } else if (tail.starts_with("</tool_call>")) {
        end = after + std::string_view("</tool_call>").size();
    } else if (tail.starts_with("```")) {
        for (std::string_view fence : {"```json", "```JSON", "```"})
            if (head.ends_with(fence)) {
                start = before - fence.size();
                end = after + 3;
                break;
            }
    }
    return {start, end};
}

// "[function_call: <tool>]" on the lines before an object of arguments, as some models write a
// call: the start of the label, and the tool it names.
std::optional<std::pair<std::size_t, std::string>> call_label_before(std::string_view text, std::size_t object_open)
{
    constexpr std::string_view kLabel = "[function_call:";
    constexpr std::size_t kMostLabelBytes = 128;
    const std::size_t before = skip_white_space_back(text, object_open);
    if (before == 0 || text[before - 1] != ']')
        return std::nullopt;
    const std::size_t from = before > kMostLabelBytes ? before - kMostLabelBytes : 0;
    const std::size_t label = text.substr(from, before - from).rfind(kLabel);
    if (label == std::string_view::npos)
        return std::nullopt;
    const std::size_t name_from = from + label + kLabel.size();
    const std::string_view name = trim_white_space(text.substr(name_from, before - 1 - name_from));
    if (name.empty() || name.find_first_of(" \t\n[]{}") != std::string_view::npos)
        return std::nullopt;
    return std::pair{from + label, std::string(name)};
}

// Whether the stretch [start, end) stands on lines of its own: nothing but blanks before it on its
// first line and after it on its last.
bool on_lines_of_its_own(std::string_view text, std::size_t start, std::size_t end)
{
    const std::size_t line_start = text.rfind('\n', start == 0 ? 0 : start - 1);
    const std::size_t from = start == 0 || line_start == std::string_view::npos ? 0 : line_start + 1;
    const std::size_t line_end = std::min(text.find('\n', end), text.size());
    return trim_white_space(text.substr(from, start - from)).empty() && trim_white_space(text.substr(end, line_end - end)).empty();
}

// Every run of three or more line feeds (blank lines with spaces included) shortened to two.
std::string tidy_blank_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t line_feeds = 0;
    std::size_t pending_spaces = 0;
    for (char c : text) {
        if (c == '\n') {
            out.resize(out.size() - pending_spaces);
            pending_spaces = 0;
            if (++line_feeds <= 2)
                out.push_back(c);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            out.push_back(c);
            ++pending_spaces;
            continue;
        }
        line_feeds = 0;
        pending_spaces = 0;
        out.push_back(c);
    }
    return std::string(trim_white_space(out));
}

} // namespace

std::optional<TextToolCall> tool_call_of_value(const ordered_json& value, std::span<const std::string> tool_names)
{
    if (value.is_array()) {
        if (value.size() == 2 && value[0].is_string() && value[1].is_object() &&
            is_offered(tool_names, value[0].get_ref<const std::string&>()))
            return TextToolCall{value[0].get<std::string>(), value[1]};
        for (const auto& element : value)
            if (element.is_object())
                if (auto call = tool_call_of_value(element, tool_names))
                    return call;
        return std::nullopt;
    }
    if (const auto* name = member(value, "name"); name != nullptr && name->is_string()) {
        if (!is_offered(tool_names, name->get_ref<const std::string&>()))
            return std::nullopt;
        return TextToolCall{name->get<std::string>(), input_of(value)};
    }
    const auto* function = member(value, "function");
    if (function != nullptr && function->is_string() && is_offered(tool_names, function->get_ref<const std::string&>()))
        return TextToolCall{function->get<std::string>(), input_of(value)};
    if (const auto* name = function != nullptr ? member(*function, "name") : nullptr;
        name != nullptr && name->is_string() && is_offered(tool_names, name->get_ref<const std::string&>())) {
        // The structured field's own shape, whose arguments are a JSON text.
        ordered_json input = input_of(*function);
        if (input.is_string())
            if (auto parsed = read_value(input.get_ref<const std::string&>()))
                input = std::move(*parsed);
        return TextToolCall{name->get<std::string>(), std::move(input)};
    }
    return std::nullopt;
}

TextToolCalls find_text_tool_calls(std::string_view text, std::span<const std::string> tool_names)
{
    TextToolCalls found{std::nullopt, std::string(text)};
    if (tool_names.empty())
        return found;
    const Brackets brackets = match_brackets(text);

    // The stretches of text the calls take, in order; and those of objects written as calls of a
    // tool the request does not offer, on lines of their own.
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::vector<std::pair<std::size_t, std::size_t>> other_calls;
    std::optional<std::size_t> read_until; // the end of the last stretch read as JSON: its inside is data
    for (const Bracketed& candidate : brackets.matched) {
        if (read_until && candidate.open < *read_until)
            continue;
        const std::string_view stretch = text.substr(candidate.open, candidate.close + 1 - candidate.open);
        std::optional<TextToolCall> call;
        std::optional<std::size_t> label_start;
        if (auto value = read_value(stretch)) {
            read_until = candidate.close + 1;
            call = tool_call_of_value(*value, tool_names);
            if (!call && value->is_object())
                if (auto label = call_label_before(text, candidate.open); label && is_offered(tool_names, label->second)) {
                    call = TextToolCall{label->second, std::move(*value)};
                    label_start = label->first;
                }
            if (!call && is_call_shaped(*value))
                if (const auto taken = call_stretch(text, candidate); on_lines_of_its_own(text, taken.first, taken.second))
                    other_calls.push_back(taken);
        } else if (stretch.front() == '[') {
            call = bracket_form(stretch, tool_names);
            if (call)
                read_until = candidate.close + 1;
        }
        if (!call)
            continue;
        if (!found.first)
            found.first = std::move(call);
        auto taken = call_stretch(text, candidate);
        if (label_start)
            taken.first = *label_start;
        calls.push_back(taken);
    }

    // A call whose closing braces never came (the answer was cut, or the model left them out):
    // the text from the outermost unclosed brace to the end, with what is open closed.
    if (calls.empty() && brackets.first_unclosed && text[*brackets.first_unclosed] == '{') {
        const std::string_view rest = text.substr(*brackets.first_unclosed);
        if (rest.find("\"arguments\"") != std::string_view::npos || rest.find("\"parameters\"") != std::string_view::npos)
            if (auto value = repair_json(rest))
                if (auto call = tool_call_of_value(*value, tool_names)) {
                    found.first = std::move(call);
                    calls.push_back(call_stretch(text, {*brackets.first_unclosed, text.size() - 1}));
                }
    }
    if (calls.empty())
        return found;
    // Beside a call that runs, the objects the model wrote as calls of tools that do not exist (a
    // tool it made up, a result it imagined) are not prose for the user either.
    calls.insert(calls.end(), other_calls.begin(), other_calls.end());
    std::sort(calls.begin(), calls.end());

    std::string visible;
    std::size_t kept_from = 0;
    for (auto [start, end] : calls) {
        if (start < kept_from)
            continue;
        // A call between two words leaves one space between them.
        if (start > 0 && end < text.size() && text[start - 1] == ' ' && text[end] == ' ')
            ++end;
        visible.append(text.substr(kept_from, start - kept_from));
        kept_from = end;
    }
    visible.append(text.substr(kept_from));
    found.visible = tidy_blank_lines(visible);
    return found;
}

} // namespace ostrel::providers
