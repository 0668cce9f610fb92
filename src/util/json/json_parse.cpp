#include "util/json/json_parse.hpp"

#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/decode_messages.hpp"
#include "util/json/json_long_string.hpp"
#include "util/str_cat.hpp"

namespace ostrel::json {

namespace {

// What the parser has read of a text, as the iterator below sees it pass.
struct Reading {
    TextAfterwards afterwards = TextAfterwards::Kept;
    std::size_t furthest = 0; // bytes read: faults found in the SAX callbacks (which get no position) name it
    // Bytes of long strings read here rather than by the parser, whose closing quote it has read:
    // the parser's own count of what it read leaves them out.
    std::size_t skipped = 0;
    std::size_t skipping = 0; // those of the long string whose closing quote is still to be read
    std::optional<std::string> long_string; // decoded, until the parser's string value takes it
    bool inside_string = false;
    bool escaped = false;
};

// A byte iterator over the text that keeps Reading up to date. It follows the strings the parser
// reads and reads a long one itself (json_long_string.hpp): past its opening quote it goes on to
// its closing quote, so the parser reads an empty string, whose value is the one read here.
class ReadingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ReadingIterator() = default;
    ReadingIterator(const char* position, std::string_view text, Reading* reading)
        : m_position(position), m_text(text), m_reading(reading)
    {
    }

    reference operator*() const { return *m_position; }
    ReadingIterator& operator++()
    {
        if (m_reading)
            pass_character(*m_reading);
        else
            ++m_position;
        return *this;
    }
    ReadingIterator operator++(int)
    {
        ReadingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ReadingIterator& other) const { return m_position == other.m_position; }

private:
    void pass_character(Reading& reading)
    {
        const char character = *m_position++;
        if (reading.inside_string) {
            if (reading.escaped) {
                reading.escaped = false;
            } else if (character == '\\') {
                reading.escaped = true;
            } else if (character == '"') {
                reading.inside_string = false;
                reading.skipped += std::exchange(reading.skipping, 0);
            }
        } else if (character == '"') {
            // A quote the parser reads between values opens a string (or ends the reading with a
            // fault, where a long string read here is never asked for).
            reading.inside_string = true;
            const auto from = static_cast<std::size_t>(m_position - m_text.data());
            if (auto long_string = read_long_string(m_text, from, reading.afterwards)) {
                m_position = m_text.data() + long_string->closing_quote;
                reading.skipping = long_string->closing_quote - from;
                reading.long_string = std::move(long_string->text);
            }
        }
        reading.furthest = static_cast<std::size_t>(m_position - m_text.data());
    }

    const char* m_position = nullptr;
    std::string_view m_text;
    Reading* m_reading = nullptr;
};

// " at line L column C" for the fault after `consumed` bytes of `text`.
std::string position_text(std::string_view text, std::size_t consumed)
{
    consumed = std::min(consumed, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t pos = 0; pos < consumed; ++pos) {
        if (text[pos] == '\n') {
            ++line;
            line_start = pos + 1;
        }
    }
    return str_cat(" at line ", line, " column ", consumed - line_start);
}

// The cause of a syntax error in few words, from the parser's own description.
std::string syntax_cause(const std::string& what, std::string_view text, std::size_t position)
{
    auto has = [&](std::string_view part) { return what.find(part) != std::string::npos; };
    if (has("control character"))
        return "control character (\\u0000-\\u001F) found while parsing a string";
    if (has("ill-formed UTF-8"))
        return "invalid unicode code point";
    if (has("surrogate") || has("'\\u' must be followed"))
        return "invalid unicode code point";
    if (has("forbidden character after backslash"))
        return "invalid escape";
    if (has("unexpected end of input") || has("missing closing quote") || position > text.size())
        return "EOF while parsing a value";
    if (has("expected end of input"))
        return "trailing characters";
    if (has("object separator") || has("expected ':'"))
        return "expected `:`";
    if (has("expected '}'"))
        return "expected `,` or `}`";
    if (has("expected ']'"))
        return "expected `,` or `]`";
    if (has("object key") || has("expected string literal"))
        return "key must be a string";
    return "expected value";
}

template <class Json>
class StrictSax {
public:
    StrictSax(std::string_view text, DuplicateKeys duplicates, ByteArrays byte_arrays, Reading* reading)
        : m_text(text), m_duplicates(duplicates), m_byte_arrays(byte_arrays), m_reading(reading)
    {
    }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(typename Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(typename Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(typename Json::number_float_t value, const typename Json::string_t&) { return add(Json(value)); }
    bool string(typename Json::string_t& value) { return add(Json(std::move(read_string(value)))); }
    bool binary(typename Json::binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(typename Json::string_t& read_name)
    {
        typename Json::string_t& name = read_string(read_name);
        Json& object = *m_open.back().value;
        if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
            if (m_duplicates == DuplicateKeys::Keep) {
                // ordered_map is a vector of members; appending to it directly keeps a second one.
                auto& members = static_cast<typename Json::object_t::Container&>(
                    object.template get_ref<typename Json::object_t&>());
                members.emplace_back(std::move(name), Json());
                m_member = &members.back().second;
                return true;
            }
        }
        if (object.contains(name) && m_duplicates == DuplicateKeys::Refuse) {
            m_error = str_cat(decode::duplicate_field(name), position_text(m_text, m_reading->furthest));
            return false;
        }
        m_member = &object[name];
        return true;
    }

    bool parse_error(std::size_t parser_position, const std::string&, const nlohmann::detail::exception& error)
    {
        const std::size_t position = parser_position + m_reading->skipped;
        m_error = str_cat(syntax_cause(error.what(), m_text, position), position_text(m_text, position));
        return false;
    }

    Json take_root() { return std::move(m_root); }
    const std::optional<std::string>& error() const { return m_error; }

private:
    // The string the parser read, or the long string read in its place.
    typename Json::string_t& read_string(typename Json::string_t& value)
    {
        if (m_reading->long_string) {
            value = std::move(*m_reading->long_string);
            m_reading->long_string.reset();
        }
        return value;
    }

    // An open object or array; an array read as bytes keeps them here while every element is one.
    struct Open {
        Json* value = nullptr;
        bool bytes_only = false;
        std::vector<std::uint8_t> bytes;
    };

    bool add(Json value)
    {
        if (!m_open.empty() && m_open.back().bytes_only) {
            if (value.is_number_unsigned() && value.template get<std::uint64_t>() <= 255) {
                m_open.back().bytes.push_back(static_cast<std::uint8_t>(value.template get<std::uint64_t>()));
                return true;
            }
            to_numbers(m_open.back());
        }
        place(std::move(value));
        return true;
    }

    // The bytes of an array read so far become its elements: it holds more than bytes.
    static void to_numbers(Open& open)
    {
        auto& elements = open.value->template get_ref<typename Json::array_t&>();
        elements.reserve(open.bytes.size());
        for (std::uint8_t byte : open.bytes)
            elements.emplace_back(static_cast<typename Json::number_unsigned_t>(byte));
        open.bytes = {};
        open.bytes_only = false;
    }

    Json* place(Json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *m_member = std::move(value);
        return m_member;
    }

    bool open(Json value)
    {
        if (m_open.size() + 1 > kMaxNesting) {
            m_error = str_cat("recursion limit exceeded", position_text(m_text, m_reading->furthest));
            return false;
        }
        if (!m_open.empty() && m_open.back().bytes_only)
            to_numbers(m_open.back());
        const bool bytes_only = m_byte_arrays == ByteArrays::AsBinary && value.is_array();
        m_open.push_back(Open{place(std::move(value)), bytes_only, {}});
        return true;
    }

    bool close()
    {
        Open& open = m_open.back();
        if (open.bytes_only && !open.bytes.empty())
            *open.value = Json::binary(std::move(open.bytes));
        m_open.pop_back();
        return true;
    }

    std::string_view m_text;
    DuplicateKeys m_duplicates;
    ByteArrays m_byte_arrays;
    Reading* m_reading;
    Json m_root;
    std::vector<Open> m_open;
    Json* m_member = nullptr;
    std::optional<std::string> m_error;
};

template <class Json>
Result<Json> parse_with(std::string_view text, DuplicateKeys duplicates, ByteArrays byte_arrays = ByteArrays::AsNumbers,
                        TextAfterwards afterwards = TextAfterwards::Kept)
{
    Reading reading{.afterwards = afterwards};
    StrictSax<Json> sax(text, duplicates, byte_arrays, &reading);
    ReadingIterator first(text.data(), text, &reading);
    ReadingIterator last(text.data() + text.size(), text, nullptr);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(first, last, &sax);
    } catch (const std::exception& error) {
        return fail("the JSON parser failed: ", error.what());
    }
    if (!parsed || sax.error())
        return fail(sax.error().value_or("the JSON text could not be read"));
    return sax.take_root();
}

// The element count of every open array; stops the pass at the first array past the limit.
class ArrayLengthSax {
public:
    explicit ArrayLengthSax(std::size_t most) : m_most(most) {}

    bool null() { return count(); }
    bool boolean(bool) { return count(); }
    bool number_integer(nlohmann::json::number_integer_t) { return count(); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return count(); }
    bool number_float(nlohmann::json::number_float_t, const nlohmann::json::string_t&) { return count(); }
    bool string(nlohmann::json::string_t&) { return count(); }
    bool binary(nlohmann::json::binary_t&) { return count(); }
    bool key(nlohmann::json::string_t&) { return true; }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool too_long() const { return m_too_long; }

private:
    struct Open {
        bool array = false;
        std::size_t items = 0;
    };

    bool count()
    {
        if (m_open.empty() || !m_open.back().array)
            return true;
        if (++m_open.back().items > m_most) {
            m_too_long = true;
            return false;
        }
        return true;
    }
    bool open(bool array)
    {
        if (!count() || m_open.size() + 1 > kMaxNesting)
            return false;
        m_open.push_back({array, 0});
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    std::size_t m_most;
    std::vector<Open> m_open;
    bool m_too_long = false;
};

} // namespace

bool has_array_longer_than(std::string_view text, std::size_t most)
{
    ArrayLengthSax sax(most);
    try {
        (void)nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const std::exception&) {
        return false;
    }
    return sax.too_long();
}

Result<nlohmann::json> parse_strict(std::string_view text, DuplicateKeys duplicates)
{
    return parse_with<nlohmann::json>(text, duplicates);
}

Result<nlohmann::ordered_json> parse_strict_ordered(std::string_view text, DuplicateKeys duplicates, ByteArrays byte_arrays,
                                                   TextAfterwards afterwards)
{
    return parse_with<nlohmann::ordered_json>(text, duplicates, byte_arrays, afterwards);
}

} // namespace ostrel::json
