/*
 * Turns a query's named parameters into numbered placeholders and collects the values to bind to
 * them. The text is converted to UTF-16 for the pattern search, rebuilt piece by piece around the
 * matches, and converted back to UTF-8. Each matched name is resolved on its own, from the run's
 * variables or else from the reserved names, and failures are gathered so that one run reports
 * them all.
 */
#include "sql_engine/named_parameters.hpp"

#include <limits>

#include <unicode/unistr.h>

#include "sql_engine/sql_patterns.hpp"
#include "util/str_cat.hpp"

namespace ostrel {

namespace {

// The value of a name that the variables do not hold.
SqlResult<BoundValue> reserved_value(const std::string& name, const ExecutionContext& context)
{
    if (name == "content" || name == "selection_text") {
        if (context.content.empty())
            return tl::unexpected(SqlEngineError::missing_parameter(name));
        return BoundValue(context.content);
    }
    if (name == "document_id") {
        if (!context.document)
            return tl::unexpected(SqlEngineError::missing_parameter(name));
        return BoundValue(context.document->id);
    }
    if (name == "chunk_id" || name == "block_id")
        return tl::unexpected(SqlEngineError::missing_parameter(
            str_cat(name, " is no longer supported in text-first mode. Use document_id instead.")));
    if (name == "embedding")
        return tl::unexpected(SqlEngineError::missing_parameter(name));
    return tl::unexpected(SqlEngineError::unknown_parameter(name));
}

SqlResult<BoundValue> parameter_value(const std::string& name, const ExecutionContext& context)
{
    // Being present is what counts: a variable holding null binds NULL and still hides a reserved
    // name such as "content".
    if (auto found = context.variables.find(name); found != context.variables.end())
        return bound_value_of(found->second);
    return reserved_value(name, context);
}

} // namespace

BoundValue bound_value_of(const nlohmann::ordered_json& value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
        return nullptr;
    case nlohmann::ordered_json::value_t::boolean:
        return std::int64_t(value.get<bool>() ? 1 : 0);
    case nlohmann::ordered_json::value_t::number_integer:
        return value.get<std::int64_t>();
    case nlohmann::ordered_json::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        // The comparison is made unsigned, so the cast cannot wrap: 9223372036854775807 stays an
        // integer, while 9223372036854775808 goes on as a double and may lose low digits.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
        return static_cast<double>(number);
    }
    case nlohmann::ordered_json::value_t::number_float:
        return value.get<double>();
    case nlohmann::ordered_json::value_t::string:
        return value.get<std::string>();
    default:
        // Arrays and objects land here. The replace handler puts U+FFFD for invalid UTF-8, where
        // the default one would throw.
        return sorted_json(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

SqlResult<BoundQuery> bind_named_parameters(std::string_view sql, const ExecutionContext& context)
{
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(sql.data(), static_cast<int32_t>(sql.size())));
    std::vector<PatternMatch> matches;
    if (!find_matches(*sql_patterns().named_param, text, matches))
        return tl::unexpected(SqlEngineError::database_error("the query text could not be read"));

    BoundQuery bound;
    std::vector<std::string> errors;
    icu::UnicodeString rewritten;
    // End of the last match, in UTF-16 units of the source text. For "a=:x" with a match from 2 to
    // 4, "a=" is copied, "?1" follows and copying resumes at 4.
    std::int32_t copied_to = 0;
    for (const PatternMatch& match : matches) {
        rewritten.append(text, copied_to, match.start - copied_to);
        copied_to = match.end;
        std::string name;
        match.groups[1].toUTF8String(name);
        auto value = parameter_value(name, context);
        if (!value) {
            // The occurrence stays as it was; the run fails once every occurrence is seen.
            rewritten.append(match.groups[0]);
            errors.push_back(str_cat(name, ": ", value.error().message()));
            continue;
        }
        // The value goes in first, so the new size is its 1-based placeholder number.
        bound.values.push_back(std::move(*value));
        rewritten.append(icu::UnicodeString::fromUTF8(str_cat("?", bound.values.size())));
    }
    if (!errors.empty())
        return tl::unexpected(SqlEngineError::parameter_errors_of(std::move(errors)));
    // Copies what follows the last match, or the whole text when nothing matched.
    rewritten.append(text, copied_to, text.length() - copied_to);
    rewritten.toUTF8String(bound.sql);
    return bound;
}

} // namespace ostrel
