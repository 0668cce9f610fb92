/*
 * Builds the two template engines of the recipes and the helpers registered in them. A helper
 * reads its parameters from the call, mostly through accessors that turn a missing one into null
 * or an empty text, and gives back either written text or a JSON value that other helpers can
 * take. Both engines go through the same registration, and the only difference between them is how
 * the four order comparisons treat null. The helpers keep no state of their own between calls.
 */
#include "ostrels/template_helpers.hpp"

#include <cstdint>
#include <limits>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "ostrels/date_format.hpp"
#include "ostrels/execution_context.hpp"
#include "handlebars/template_value_text.hpp"
#include "util/json/json_reader.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel {

namespace {

using handlebars::HelperCall;
using handlebars::HelperOutput;
using handlebars::Value;

// One static object, so that references handed out by param() stay valid after the call.
const Value& null_value()
{
    static const Value null;
    return null;
}

const Value& param(const HelperCall& call, std::size_t index)
{
    return index < call.params.size() ? call.params[index] : null_value();
}

// Nothing is converted: a number such as 42 counts as an empty text, so "upper" writes nothing for
// it.
std::string text_param(const HelperCall& call, std::size_t index)
{
    const Value& value = param(call, index);
    return value.is_string() ? value.get<std::string>() : std::string();
}

enum class Case : bool { Upper, Lower };

std::string map_case(std::string_view text, Case which)
{
    // The root locale keeps the result independent of the machine's language settings, for example
    // for the Turkish i. The mapping may change the length of the text.
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (which == Case::Upper)
        unicode.toUpper(icu::Locale::getRoot());
    else
        unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string capitalize(std::string_view text)
{
    if (text.empty())
        return {};
    auto first = utf8::decode_at(text, 0);
    // A text that starts with invalid UTF-8 is returned unchanged.
    if (!first.valid)
        return std::string(text);
    icu::UnicodeString upper(static_cast<UChar32>(first.code_point));
    upper.toUpper(icu::Locale::getRoot());
    std::string out;
    // The uppercase mapping can be longer than one character, and only its first is kept: "ßa"
    // gives "Sa". The rest is copied as it is, so "hELLO" gives "HELLO".
    utf8::append(out, static_cast<char32_t>(upper.char32At(0)));
    out.append(text.substr(first.length));
    return out;
}

std::size_t char_count(std::string_view text)
{
    std::size_t count = 0;
    // Counts decoding steps, not bytes: "hé" has three bytes and gives 2. The loop relies on each
    // step having a length above zero.
    for (std::size_t pos = 0; pos < text.size(); ++count)
        pos += utf8::decode_at(text, pos).length;
    return count;
}

std::size_t word_count(std::string_view text)
{
    std::size_t count = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (auto space = white_space_length_at(text, pos)) {
            in_word = false;
            pos += space;
            continue;
        }
        // A word is counted at its first character, so neither leading, trailing nor repeated
        // white space adds to the count: "  a bc " gives 2.
        if (!in_word)
            ++count;
        in_word = true;
        pos += utf8::decode_at(text, pos).length;
    }
    return count;
}

std::string truncate_text(const HelperCall& call)
{
    if (call.params.empty())
        return {};
    std::string text = text_param(call, 0);
    const Value& length_param = param(call, 1);
    // Stays at 100 when the parameter is missing, negative, a float or a text.
    std::uint64_t length = 100;
    if (length_param.is_number_unsigned())
        length = length_param.get<std::uint64_t>();
    else if (length_param.is_number_integer() && length_param.get<std::int64_t>() >= 0)
        length = static_cast<std::uint64_t>(length_param.get<std::int64_t>());
    const Value& suffix = param(call, 2);
    std::size_t pos = 0;
    // Steps over whole characters, so the cut does not split one. For "héllo" and a length of 2,
    // the position goes 0, 1, 3.
    for (std::uint64_t taken = 0; taken < length && pos < text.size(); ++taken)
        pos += utf8::decode_at(text, pos).length;
    // The whole text fits within the length, so no suffix is added. "héllo" with a length of 5
    // comes back unchanged.
    if (pos >= text.size())
        return text;
    text.resize(pos);
    // The suffix comes on top of the length: "héllo" cut to 2 gives "hé...", five characters in
    // all.
    text += suffix.is_string() ? suffix.get<std::string>() : std::string("...");
    return text;
}

std::string json_text(const Value& value)
{
    // Invalid UTF-8 is replaced here instead of raising an exception, because this path has no way
    // to report a failure.
    return sorted_json(value).dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string default_text(const HelperCall& call)
{
    const Value& value = param(call, 0);
    // Only null and the empty text select the fallback; false and 0 are values and get written. A
    // fallback that is not a text writes nothing.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()))
        return text_param(call, 1);
    // A text is written as it stands: its JSON form with the quotes cut off would leave escapes
    // and dangling backslashes in the prompt.
    if (value.is_string())
        return value.get<std::string>();
    return json_text(value);
}

Result<HelperOutput> pretty_json(const HelperCall& call)
{
    // This dump uses the strict handler and throws on invalid UTF-8; the catch turns that into a
    // failed render.
    try {
        return HelperOutput::write(sorted_json(param(call, 0)).dump(2));
    } catch (const std::exception& error) {
        return fail("JSON serialization failed: ", error.what());
    }
}

std::string date_format(const HelperCall& call)
{
    const Value& date = param(call, 0);
    if (!date.is_string())
        return {};
    const auto& text = date.get_ref<const std::string&>();
    const Value& pattern = param(call, 1);
    auto parsed = parse_offset_datetime(text);
    if (!parsed)
        return text;
    // A pattern that is missing or not a text uses the default. A failed formatting falls back to
    // the date text on the next line.
    auto formatted = format_offset_datetime(*parsed, pattern.is_string() ? pattern.get<std::string>() : "%Y-%m-%d");
    return formatted ? *formatted : text;
}

bool is_integer(const Value& value) { return value.is_number_integer(); }

// Equal as JSON values: same type and content, integers never equal to floats.
bool same_value(const Value& a, const Value& b)
{
    // Integers are settled first because signed and unsigned ones have different JSON types, and
    // the type check further down would call 5 and 5 different.
    if (is_integer(a) || is_integer(b)) {
        if (!is_integer(a) || !is_integer(b))
            return false;
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            // One is negative (only negative integers are held signed by the strict reader, but
            // a literal may be either): compare through the signed form when it fits.
            const Value& signed_one = a.is_number_unsigned() ? b : a;
            const Value& unsigned_one = a.is_number_unsigned() ? a : b;
            auto u = unsigned_one.get<std::uint64_t>();
            auto s = signed_one.get<std::int64_t>();
            // The sign is tested before the cast: -1 would otherwise turn into
            // 18446744073709551615 and equal that number.
            return s >= 0 && static_cast<std::uint64_t>(s) == u;
        }
        return a.is_number_unsigned() ? a.get<std::uint64_t>() == b.get<std::uint64_t>()
                                      : a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    if (a.type() != b.type())
        return false;
    // Lists and objects are walked by hand because the library's own == takes 1 and 1.0 as equal,
    // also deep inside them.
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t idx = 0; idx < a.size(); ++idx)
            if (!same_value(a[idx], b[idx]))
                return false;
        return true;
    }
    if (a.is_object()) {
        // With equal sizes and unique keys, finding each key of one object in the other is enough;
        // the order of the keys plays no part.
        if (a.size() != b.size())
            return false;
        for (auto entry = a.begin(); entry != a.end(); ++entry) {
            auto other = b.find(entry.key());
            if (other == b.end() || !same_value(entry.value(), *other))
                return false;
        }
        return true;
    }
    // Left are null, booleans, texts and floats of the same type, where the library's comparison
    // does what is wanted.
    return a == b;
}

Result<void> require_two(const HelperCall& call)
{
    // Names the first one missing: "a" without parameters, "b" with one. Further parameters are
    // ignored.
    if (call.params.size() < 2)
        return fail("parameter `", call.params.empty() ? "a" : "b", "` not found for helper `", call.name, "`");
    return ok();
}

Result<std::int64_t> integer_param(const HelperCall& call, std::size_t index)
{
    // Indexes without a check, so require_two must have passed first.
    const Value& value = call.params[index];
    // An unsigned value above 9223372036854775807 is refused, since reading it as signed would
    // turn it negative and reverse the comparison.
    if (value.is_number_integer() &&
        (!value.is_number_unsigned() || value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
        return value.get<std::int64_t>();
    return fail("invalid parameter `", index == 0 ? "a" : "b", "` for helper `", call.name,
                "`: expected a signed 64-bit integer, found ", json::describe(value));
}

enum class Order : std::uint8_t { Greater, Less, GreaterOrEqual, LessOrEqual };

// In the syntax check every value is missing: a comparison that meets a null is false there.
enum class NullComparison : bool { Refuse, False };

handlebars::Helper comparison(Order order, NullComparison nulls)
{
    return [order, nulls](const HelperCall& call) -> Result<HelperOutput> {
        OSTREL_TRY_VOID(require_two(call));
        // Must stand before the integers are read, as those reject null. One null on either side
        // is enough, but a missing parameter still fails above, in the syntax check too.
        if (nulls == NullComparison::False && (call.params[0].is_null() || call.params[1].is_null()))
            return HelperOutput::value(Value(false));
        auto a = OSTREL_TRY(integer_param(call, 0));
        auto b = OSTREL_TRY(integer_param(call, 1));
        bool result = false;
        switch (order) {
        case Order::Greater: result = a > b; break;
        case Order::Less: result = a < b; break;
        case Order::GreaterOrEqual: result = a >= b; break;
        case Order::LessOrEqual: result = a <= b; break;
        }
        return HelperOutput::value(Value(result));
    };
}

// Adapts a function that returns plain text to the engine's helper type. It takes a function
// pointer, so a lambda passed here cannot capture anything, and the function cannot report a
// failure.
handlebars::Helper writer(std::string (*write)(const HelperCall&))
{
    return [write](const HelperCall& call) -> Result<HelperOutput> { return HelperOutput::write(write(call)); };
}

void register_all(handlebars::TemplateEngine& engine, NullComparison nulls)
{
    engine.set_strict_mode(handlebars::StrictMode::Off);
    engine.set_escape(handlebars::no_escape);

    auto add = [&engine](std::string name, handlebars::Helper helper) {
        // The names are fixed and none is a built-in one, so this cannot fail.
        (void)engine.register_helper(std::move(name), std::move(helper));
    };

    // The engine's usual helpers that ours lacks.
    add("and", [](const HelperCall& call) -> Result<HelperOutput> {
        // Starting from the parameter count makes "and" without parameters false rather than true;
        // "or" without any is false as well.
        bool all = !call.params.empty();
        for (const auto& value : call.params)
            all = all && handlebars::is_truthy(&value, false);
        return HelperOutput::value(Value(all));
    });
    add("or", [](const HelperCall& call) -> Result<HelperOutput> {
        bool any = false;
        for (const auto& value : call.params)
            any = any || handlebars::is_truthy(&value, false);
        return HelperOutput::value(Value(any));
    });
    add("not", [](const HelperCall& call) -> Result<HelperOutput> {
        return HelperOutput::value(Value(!handlebars::is_truthy(&param(call, 0), false)));
    });
    // Gives a number and not written text, so the result can go straight into a comparison such as
    // (gt (len items) 3).
    add("len", [](const HelperCall& call) -> Result<HelperOutput> {
        const Value& value = param(call, 0);
        std::uint64_t length = value.is_string() ? char_count(value.get_ref<const std::string&>())
                               : value.is_array() || value.is_object() ? value.size()
                                                                      : 0;
        return HelperOutput::value(Value(length));
    });

    // The recipe helpers, in their order.
    add("upper", writer([](const HelperCall& call) { return map_case(text_param(call, 0), Case::Upper); }));
    add("lower", writer([](const HelperCall& call) { return map_case(text_param(call, 0), Case::Lower); }));
    add("capitalize", writer([](const HelperCall& call) { return capitalize(text_param(call, 0)); }));
    add("truncate", writer(truncate_text));
    add("default", writer(default_text));
    add("json", pretty_json);
    // The count is written as text, unlike the value that "len" gives.
    add("word_count", writer([](const HelperCall& call) { return std::to_string(word_count(text_param(call, 0))); }));
    add("char_count", writer([](const HelperCall& call) { return std::to_string(char_count(text_param(call, 0))); }));
    add("date_format", writer(date_format));
    add("chain", writer([](const HelperCall&) { return std::string(); }));
    add("eq", [](const HelperCall& call) -> Result<HelperOutput> {
        // The check comes first because the parameters are then indexed directly.
        OSTREL_TRY_VOID(require_two(call));
        return HelperOutput::value(Value(same_value(call.params[0], call.params[1])));
    });
    add("ne", [](const HelperCall& call) -> Result<HelperOutput> {
        OSTREL_TRY_VOID(require_two(call));
        return HelperOutput::value(Value(!same_value(call.params[0], call.params[1])));
    });
    // Only these four depend on the null mode; "eq" and "ne" accept null in both engines and find
    // two nulls equal.
    add("gt", comparison(Order::Greater, nulls));
    add("lt", comparison(Order::Less, nulls));
    add("gte", comparison(Order::GreaterOrEqual, nulls));
    add("lte", comparison(Order::LessOrEqual, nulls));
}

} // namespace

// A friend of the class because both engines are private. They are filled completely before the
// object is returned, and the class itself offers only constant render methods.
RecipeTemplateEngine register_template_helpers()
{
    RecipeTemplateEngine engine;
    register_all(engine.m_render, NullComparison::Refuse);
    register_all(engine.m_check, NullComparison::False);
    return engine;
}

} // namespace ostrel
