/*
 * Turns a failed query's kind and details into the one sentence to show. message() picks the
 * wording by kind; only the texts of ParameterErrors pass through quoted_for_message, so every
 * other detail appears as it was stored. The escaping goes byte by byte, with c1_control_at
 * looking one byte ahead for the two-byte controls.
 */
#include "sql_engine/sql_engine_error.hpp"

#include <fmt/format.h>

#include "util/str_cat.hpp"

namespace ostrel {

namespace {

// The code point of the UTF-8 sequence at `pos` when it is a C1 control (U+0080 to U+009F),
// written as two bytes C2 80..9F; zero otherwise.
unsigned c1_control_at(std::string_view text, std::size_t pos)
{
    if (pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xC2) {
        auto second = static_cast<unsigned char>(text[pos + 1]);
        if (second >= 0x80 && second <= 0x9F)
            return second;
    }
    return 0;
}

} // namespace

std::string quoted_for_message(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        // Where char is signed, a byte such as C3 would be negative and pass the `< 0x20` test
        // below without this cast.
        auto byte = static_cast<unsigned char>(text[pos]);
        switch (byte) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\0': out += "\\0"; continue;
        default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", byte);
        } else if (unsigned c1 = c1_control_at(text, pos); c1 != 0) {
            out += fmt::format("\\u{{{:x}}}", c1);
            // The escape stands for both bytes; without this step the second one would be copied
            // alone, as broken UTF-8.
            ++pos;
        } else {
            out += text[pos];
        }
    }
    out += '"';
    return out;
}

std::string SqlEngineError::message() const
{
    switch (kind) {
    case SqlEngineErrorKind::NotSelect:
        return "Only SELECT queries are allowed";
    case SqlEngineErrorKind::ForbiddenKeyword:
        return str_cat("Forbidden SQL keyword: ", detail);
    case SqlEngineErrorKind::TableNotAllowed:
        return str_cat("Access to table '", detail, "' is not allowed");
    case SqlEngineErrorKind::MissingParameter:
        return str_cat("Missing required parameter: ", detail);
    case SqlEngineErrorKind::UnknownParameter:
        return str_cat("Unknown parameter: ", detail);
    case SqlEngineErrorKind::ParameterErrors: {
        std::string list;
        for (const std::string& text : parameter_errors)
            list += str_cat(list.empty() ? "" : ", ", quoted_for_message(text));
        return str_cat("Parameter errors: [", list, "]");
    }
    case SqlEngineErrorKind::DatabaseError:
        return str_cat("Database error: ", detail);
    }
    return "Database error: " + detail;
}

} // namespace ostrel
