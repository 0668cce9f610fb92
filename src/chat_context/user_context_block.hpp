#pragma once

// What the model is told about the user's place in the editor: the `<user_context>` block, and the
// digest of markers and plan from which the prompt writes its `<operational_state>` block.
//
// Blocks are plain text: the opening frame tag on the first line, the closing tag on the last,
// lines joined by "\n", nothing after the closing tag. Text from the user or the document passes
// through escape_frame_tags, so it can neither open nor close a frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_context/user_context.hpp"

namespace ostrel::chat_context {

inline constexpr std::string_view kNoUserContextBlock = "<user_context>\nNo user context available.\n</user_context>";

// The lines collected in this order, each when it applies: "Cursor at: char N" for a collapsed
// selection; for another selection "Selection: \"<text>\"" (at most 200 characters shown whole,
// longer ones as their first 150, "..." and their last 50; not white-space collapsed) and
// "           (chars A-B)"; "Cursor context: offset N, line: \"<line clipped to 120>\"" for a
// focus; "Viewport: <section clipped to 200>" or "Viewport: N% scrolled" (the percentage truncated
// toward zero into 32 bits, NaN as 0); then an empty line and the interpretation line for a
// selection, else for a focus. Without any of those lines the block is kNoUserContextBlock. The
// markers, the plan and `captured_at` never show here.
std::string render_user_context(const UserContext& context);

// The markers and the pending plan of a user context, as the prompt reads them.
struct OperationalStateDigest {
    std::vector<std::string> annotation_colors;
    std::vector<std::string> red_comments;
    std::optional<std::string> overall_status; // "red", "yellow" or "green"; absent without assessments
    std::uint64_t flagged_count = 0;           // red + yellow, saturating
    std::optional<std::string> plan_title;
    std::uint64_t plan_completed_steps = 0;
    std::uint64_t plan_total_steps = 0;
    std::uint64_t annotation_count = 0;

    bool operator==(const OperationalStateDigest&) const = default;
};

// Empty lists, zero counts and absent texts wherever the context (or its markers, or its plan)
// is missing.
OperationalStateDigest build_operational_state(const std::optional<UserContext>& context);

} // namespace ostrel::chat_context
