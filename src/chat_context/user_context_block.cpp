/*
 * Turns the editor snapshot into text for the model and, separately, into the digest of markers
 * and plan. render_user_context gathers lines in a fixed order and wraps them in one frame, while
 * build_operational_state copies and condenses the counts. The two share no state, and both accept
 * a snapshot with parts absent.
 */
#include "chat_context/user_context_block.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "chat_context/block_text.hpp"
#include "chat_context/prompt_text.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::chat_context {
namespace {

constexpr std::string_view kSelectionInterpretation =
    "Interpretation: \"to/this/ten\" \u2192 selection, \"tutaj/here\" \u2192 cursor position";
constexpr std::string_view kCursorInterpretation = "Interpretation: \"to/this/tutaj\" \u2192 cursor position";

// Head and tail add up to this limit, so the two parts of a shortened text never overlap; raising
// one of them alone would break that.
constexpr std::size_t kSelectionShownWhole = 200;
constexpr std::size_t kSelectionHead = 150;
constexpr std::size_t kSelectionTail = 50;

// The byte offset of every character's first byte.
std::vector<std::size_t> character_starts(std::string_view text)
{
    std::vector<std::size_t> starts;
    // Advances at least one byte, so the loop ends even if a decoded length is 0.
    for (std::size_t pos = 0; pos < text.size(); pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1))
        starts.push_back(pos);
    return starts;
}

std::string shortened_selection(std::string_view text)
{
    const auto starts = character_starts(text);
    if (starts.size() <= kSelectionShownWhole)
        return std::string(text);
    // Both cuts fall on character starts, so no multi-byte character is split. Of 201 characters,
    // the head shows 0 to 149 and the tail 151 to 200, dropping exactly one.
    return str_cat(text.substr(0, starts[kSelectionHead]), "...", text.substr(starts[starts.size() - kSelectionTail]));
}

std::int32_t whole_percent(float percentage)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // values that do not fit.
    if (std::isnan(percentage))
        return 0;
    const float truncated = std::trunc(percentage);
    if (truncated <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    // 2^31 is the first float above the range; every float below it converts exactly.
    if (truncated >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(truncated);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    // The test itself cannot wrap, as max - b is never negative.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

std::string render_user_context(const UserContext& context)
{
    std::vector<std::string> lines;
    const bool has_selection_range = context.selection && !context.selection->is_collapsed;
    if (const auto& selection = context.selection) {
        if (selection->is_collapsed) {
            lines.push_back(str_cat("Cursor at: char ", selection->start_offset));
        } else {
            // Shortened before escaping, so the limit counts the user's characters and not what
            // escaping may add.
            lines.push_back(str_cat("Selection: \"", escape_frame_tags(shortened_selection(selection->text)), "\""));
            lines.push_back(str_cat("           (chars ", selection->start_offset, "-", selection->end_offset, ")"));
        }
    }
    if (const auto& focus = context.focus)
        lines.push_back(str_cat("Cursor context: offset ", focus->cursor_offset, ", line: \"",
                                clip_prompt_snippet(focus->line_preview, 120), "\""));
    if (const auto& viewport = context.viewport) {
        if (viewport->section_display)
            lines.push_back(str_cat("Viewport: ", clip_prompt_snippet(*viewport->section_display, 200)));
        else
            lines.push_back(str_cat("Viewport: ", whole_percent(viewport->scroll_percentage), "% scrolled"));
    }
    // A collapsed selection gets the cursor explanation only when a focus came with it; alone it
    // gets none.
    if (has_selection_range) {
        lines.emplace_back();
        lines.emplace_back(kSelectionInterpretation);
    } else if (context.focus) {
        lines.emplace_back();
        lines.emplace_back(kCursorInterpretation);
    }
    // Reached, for example, by a snapshot that holds only markers or a plan.
    if (lines.empty())
        return std::string(kNoUserContextBlock);

    return str_cat("<user_context>\n", join(lines, "\n"), "\n</user_context>");
}

OperationalStateDigest build_operational_state(const std::optional<UserContext>& context)
{
    OperationalStateDigest digest;
    if (!context)
        return digest;
    if (const auto& markers = context->active_markers) {
        if (const auto& annotations = markers->annotations) {
            digest.annotation_colors = annotations->colors;
            digest.annotation_count = annotations->count;
        }
        if (const auto& assessments = markers->assessments) {
            digest.red_comments = assessments->red_comments;
            // Red outranks yellow, and green is the remainder, even with all counts 0. Red 0,
            // yellow 3, green 5 gives "yellow" and 3 flagged.
            digest.overall_status = assessments->red > 0 ? "red" : assessments->yellow > 0 ? "yellow" : "green";
            digest.flagged_count = saturating_add(assessments->red, assessments->yellow);
        }
    }
    if (const auto& plan = context->pending_plan) {
        digest.plan_title = plan->title;
        digest.plan_completed_steps = plan->completed_steps;
        digest.plan_total_steps = plan->total_steps;
    }
    return digest;
}

} // namespace ostrel::chat_context
