/*
 * Turns the priority and diagnostic enums into the fixed lower-case words used in the JSON form;
 * the returned views point at string literals, so they stay valid for the whole run.
 */
#include "playbook/playbook.hpp"

namespace ostrel::playbook {

std::string_view priority_name(Priority priority)
{
    switch (priority) {
    case Priority::High: return "high";
    case Priority::Medium: return "medium";
    case Priority::Low: return "low";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return "medium";
}

std::string_view diagnostic_kind_name(DiagnosticKind kind)
{
    switch (kind) {
    case DiagnosticKind::MissingTitle: return "missing_title";
    case DiagnosticKind::NoPositions: return "no_positions";
    case DiagnosticKind::MissingPreferred: return "missing_preferred";
    case DiagnosticKind::DuplicateField: return "duplicate_field";
    case DiagnosticKind::LimitExceeded: return "limit_exceeded";
    case DiagnosticKind::MarkupNotAllowed: return "markup_not_allowed";
    case DiagnosticKind::InvalidValue: return "invalid_value";
    case DiagnosticKind::IgnoredLine: return "ignored_line";
    }
    return "ignored_line";
}

} // namespace ostrel::playbook
