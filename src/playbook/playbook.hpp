#pragma once

// A playbook: for one kind of agreement, the positions one party takes on its clauses, written by
// the user as a Markdown file "*.playbook.md" and read by `parse_playbook`. `PlaybookContent` is
// what is hashed, approved, kept as a snapshot, compared and run; a `ParsedPlaybook` adds the
// diagnostics of one parse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::playbook {

enum class Priority : std::uint8_t { High, Medium, Low };

// "high", "medium", "low".
std::string_view priority_name(Priority priority);

struct PlaybookHeader {
    std::optional<std::string> agreement_type;
    std::optional<std::string> our_side;
    std::optional<std::string> governing_law;
    bool operator==(const PlaybookHeader&) const = default;
};

struct Position {
    std::string id; // the anchor slug of the position's heading, unique within the file
    std::string title;
    bool required = false;
    Priority priority = Priority::Medium;
    std::string preferred;
    std::vector<std::string> acceptable;
    std::optional<std::string> unacceptable;
    std::optional<std::string> model_wording;
    std::optional<std::string> note;
    std::optional<std::string> source;
    bool operator==(const Position&) const = default;
};

struct PlaybookContent {
    std::string name;
    std::string description;
    PlaybookHeader header;
    std::vector<Position> positions;
    bool operator==(const PlaybookContent&) const = default;
};

enum class DiagnosticKind : std::uint8_t {
    MissingTitle,
    NoPositions,
    MissingPreferred,
    DuplicateField,
    LimitExceeded,
    MarkupNotAllowed,
    InvalidValue,
    IgnoredLine,
};

// "missing_title", ..., "ignored_line".
std::string_view diagnostic_kind_name(DiagnosticKind kind);

struct PlaybookDiagnostic {
    std::optional<std::string> position_id; // none for the title, the header or the whole file
    DiagnosticKind kind = DiagnosticKind::IgnoredLine;
    std::optional<std::string> field; // a field name, "name" or "positions"; none for ignored lines
    std::optional<std::uint32_t> line; // from 1, in the whole file
    bool operator==(const PlaybookDiagnostic&) const = default;
};

struct ParsedPlaybook {
    std::string name;
    std::string description;
    PlaybookHeader header;
    std::vector<Position> positions;
    std::vector<PlaybookDiagnostic> warnings; // only ignored lines
    std::vector<PlaybookDiagnostic> errors;   // every other kind: any one makes the playbook unusable
};

// The limits of a playbook's texts, in characters (Unicode scalar values).
inline constexpr std::size_t kMaxPositions = 40;
inline constexpr std::size_t kMaxShortText = 200; // the name, each header value, each position title
inline constexpr std::size_t kMaxLongText = 1000; // preferred, each acceptable entry, unacceptable

} // namespace ostrel::playbook
