#include "chat_history/history_compression.hpp"

#include <cstdint>

#include "chat_history/tool_result_readers.hpp"
#include "chat_tools/result_payloads.hpp"
#include "util/json/json_parse.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_history {

namespace {

constexpr std::size_t kSystemLimit = 200;
constexpr std::size_t kSummaryLimit = 200;
constexpr std::size_t kWindowLimit = 250;

// The first `limit` bytes of `text`, floored to a character boundary.
std::string_view head(std::string_view text, std::size_t limit)
{
    return text.substr(0, utf8::floor_char_boundary(text, limit));
}

// The rest of a markers or cleared-markers result up to its first blank line: the tools put a
// sentence for the model behind the JSON there.
std::string_view before_blank_line(std::string_view rest)
{
    return rest.substr(0, rest.find("\n\n"));
}

// A JSON string member of an object, or "?".
std::string string_member_or_mark(const nlohmann::ordered_json& value, const char* key)
{
    if (value.is_object()) {
        auto found = value.find(key);
        if (found != value.end() && found->is_string())
            return found->get<std::string>();
    }
    return "?";
}

std::string summarize_ostrel_result(std::string_view rest)
{
    // Any JSON value may stand here; only an object's two keys are shown.
    auto value = rest.starts_with("\xEF\xBB\xBF")
                     ? Result<nlohmann::ordered_json>(fail("expected value"))
                     : json::parse_strict_ordered(rest, json::DuplicateKeys::LastWins);
    if (!value)
        return "[ostrel result]";
    return str_cat("[ostrel: ", string_member_or_mark(*value, "ostrel_id"), " (",
                   string_member_or_mark(*value, "output_type"), ")]");
}

std::string summarize_plan(const chat_tools::PlanResultData& plan)
{
    std::size_t completed = 0;
    for (const auto& step : plan.steps)
        if (step.status == chat_tools::PlanStepStatus::Completed)
            ++completed;
    return str_cat("[plan: '", plan.title.value_or("untitled"), "', ", completed, "/", plan.steps.size(), " steps]");
}

std::string summarize_markers(const chat_tools::MarkersResultData& markers)
{
    std::string summary = str_cat("[markers: ", markers.matched_count, "/", markers.total_count);
    if (markers.label)
        summary.append(", label: ").append(*markers.label);
    summary.append("]");
    return summary;
}

std::string compress_assistant(std::string_view content)
{
    using namespace chat_tools;
    auto rest_after = [&](std::string_view marker) -> std::optional<std::string_view> {
        if (!content.starts_with(marker))
            return std::nullopt;
        return content.substr(marker.size());
    };

    if (rest_after(kEditReviewPrefix))
        return "[edit pending review]";
    if (rest_after(kChoicePrefix))
        return "[waiting for user choice]";
    if (rest_after(kPlanUpdatePrefix))
        return "[plan updated]";
    if (auto rest = rest_after(kAnnotationsPrefix)) {
        if (auto data = read_annotate_result(*rest))
            return str_cat("[annotations: ", data->annotations.size(), " items]");
    } else if (auto rest = rest_after(kTrafficLightPrefix)) {
        if (auto data = read_assess_result(*rest))
            return str_cat("[traffic_light: ", data->status, ", ", data->findings.size(), " findings]");
    } else if (auto rest = rest_after(kMarkersPrefix)) {
        if (auto data = read_markers_result(before_blank_line(*rest)))
            return summarize_markers(*data);
    } else if (auto rest = rest_after(kClearMarkersPrefix)) {
        if (auto data = read_clear_markers_result(before_blank_line(*rest)))
            return str_cat("[cleared ", data->scope, " markers]");
    } else if (auto rest = rest_after(kOstrelResultPrefix)) {
        return summarize_ostrel_result(*rest);
    } else if (auto rest = rest_after(kPlanPrefix)) {
        if (auto data = read_plan_result(*rest))
            return summarize_plan(*data);
    }
    // No marker, or a record that does not read: the whole content, marker included.
    return summarize_assistant_text(content);
}

bool is_sentence_mark(char c)
{
    return c == '.' || c == '!' || c == '?';
}

// Where the first sentence of `text` ends (one past its mark), looking at the characters whose first
// byte lies at or before byte 200 of `window`. A mark ends a sentence as the text's last character,
// or before a space, LF or CR, except a '.' in the first three bytes (the point of "1." or "Dr.").
std::optional<std::size_t> first_sentence_end(std::string_view text, std::string_view window)
{
    for (std::size_t pos = 0; pos < window.size() && pos <= kSummaryLimit;) {
        const char c = window[pos];
        if (is_sentence_mark(c)) {
            if (pos + 1 == text.size())
                return pos + 1;
            const char next = text[pos + 1];
            const bool before_break = next == ' ' || next == '\n' || next == '\r';
            if (before_break && !(c == '.' && pos <= 2))
                return pos + 1;
        }
        pos += std::max<std::size_t>(utf8::decode_at(window, pos).length, 1);
    }
    return std::nullopt;
}

} // namespace

std::string summarize_assistant_text(std::string_view content)
{
    const std::string_view text = trim_white_space(content);
    if (text.empty())
        return "[assistant response]";
    const std::string_view window = text.size() <= kWindowLimit ? text : head(text, kWindowLimit);

    if (const auto paragraph = window.find("\n\n"); paragraph != std::string_view::npos && paragraph >= 1 &&
                                                     paragraph <= kSummaryLimit)
        return std::string(trim_end_white_space(text.substr(0, paragraph)));
    if (const auto sentence_end = first_sentence_end(text, window))
        return std::string(text.substr(0, *sentence_end));
    if (text.size() <= kSummaryLimit)
        return std::string(text);

    std::string_view cut = head(text, kSummaryLimit);
    if (const auto space = cut.rfind(' '); space != std::string_view::npos && space > cut.size() / 2)
        cut = cut.substr(0, space);
    return str_cat(cut, "...");
}

std::string compress_history_message(std::string_view role, std::string_view content)
{
    if (role == "user")
        return std::string(content);
    if (role == "system") {
        if (content.size() > kSystemLimit)
            return str_cat(head(content, kSystemLimit), "...");
        return std::string(content);
    }
    if (role == "assistant")
        return compress_assistant(content);
    return str_cat("[", role, " message]");
}

} // namespace ostrel::chat_history
