/*
 * Walks a parsed document through cursors, each holding a node, its key path and its depth, and
 * turns scalars and collections into typed values or errors. A read starts in decode_with, which
 * parses the text and hands the caller's function a root cursor; read_map and read_sequence then
 * go one level deeper and return readers whose next() yields a cursor for each child. The mode and
 * the syntax error that cut the text short travel in one context shared by the cursors derived
 * from a root. What a scalar means is decided by resolve(), whose errors get their path and place
 * here.
 */
#include "util/yaml/yaml_reader.hpp"

#include <limits>

#include "util/str_cat.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::yaml {

// Filled once by cursor_for_decoding and afterwards reached only through pointers to const, so
// derived cursors share it instead of copying the error.
struct Cursor::Context {
    ReadMode mode = ReadMode::Text;
    // The syntax error that cut the document short, for readers that reach the cut.
    std::optional<Error> cut_error;
};

// The root cursor has an empty path and depth 0. This is a friend of Cursor because the
// constructor is private.
Cursor cursor_for_decoding(const Node& root, ReadMode mode, std::optional<Error> cut_error)
{
    auto context = std::make_shared<Cursor::Context>();
    context->mode = mode;
    context->cut_error = std::move(cut_error);
    return Cursor(root, {}, 0, std::move(context));
}

namespace {

// A lone "!" does not count: read_variant takes what follows the mark as a name and would get an
// empty one.
bool has_local_tag(const Node& node)
{
    const std::string& tag = node.tag();
    return tag.size() > 1 && tag[0] == '!';
}

constexpr std::string_view kVariantTag = "a YAML tag starting with '!'";

} // namespace

Cursor Cursor::root(const Node& root, ReadMode mode) { return cursor_for_decoding(root, mode, std::nullopt); }

ReadMode Cursor::mode() const { return m_context->mode; }

Error Cursor::error(std::string_view message) const { return error_at(mark(), message); }

Error Cursor::error_at(Mark mark, std::string_view message) const
{
    if (m_path.empty())
        return Error(at_mark(message, mark));
    return Error(str_cat(m_path, ": ", at_mark(message, mark)));
}

Error Cursor::invalid_type(std::string_view expected) const
{
    return error(decode::invalid_type(describe(m_node), expected));
}

// The stored syntax error is returned as it is, without this value's path, so the caller sees the
// parser's own message. The second message serves a truncated node whose context holds no error,
// as when Cursor::root is given a tree that was cut short.
Error Cursor::cut_error() const
{
    if (m_context->cut_error)
        return *m_context->cut_error;
    return error("the YAML text ends before this value does");
}

// The depth stays the same, since only enter() counts a collection. Testing for an empty path
// keeps a top-level key from starting with a dot.
Cursor Cursor::at_key(std::string_view key, const Node& value) const
{
    std::string path = m_path.empty() ? std::string(key) : str_cat(m_path, ".", key);
    return Cursor(value, std::move(path), m_depth, m_context);
}

Cursor Cursor::at_index(std::size_t index, const Node& value) const
{
    return Cursor(value, str_cat(m_path, "[", index, "]"), m_depth, m_context);
}

// m_depth counts the collections already entered: from 127 the next is number 128 and passes, from
// 128 it fails. The error names the place but not the key path.
Result<Cursor> Cursor::enter() const
{
    if (m_depth + 1 > kReadNestingLimit)
        return fail(at_mark(kRecursionLimit, mark()));
    return Cursor(m_node, m_path, m_depth + 1, m_context);
}

bool Cursor::is_null() const
{
    if (!m_node.is_scalar())
        return false;
    // A tag that contradicts its text makes resolve() fail; that counts as not null here, and no
    // error is raised at this point.
    if (mode() == ReadMode::Tree) {
        auto value = resolve(m_node);
        return value && value->type == ScalarType::Null;
    }
    // In Text mode a value with a tag other than !!null is not null, even if its text is empty.
    // Under !!null the style is not looked at, so a quoted "null" is null there.
    if (m_node.tag().empty())
        return m_node.style() == ScalarStyle::Plain && is_null_text(m_node.text());
    return m_node.tag() == kTagNull && is_null_text(m_node.text());
}

Result<std::string> Cursor::read_string() const
{
    if (!m_node.is_scalar())
        return fail(invalid_type(decode::kString));
    // Text mode skips this check and returns the text whatever its tag or style.
    if (mode() == ReadMode::Tree) {
        auto value = resolve(m_node);
        if (!value || value->type != ScalarType::String)
            return fail(invalid_type(decode::kString));
    }
    return m_node.text();
}

Result<bool> Cursor::read_bool() const
{
    if (!m_node.is_scalar())
        return fail(invalid_type(decode::kBoolean));
    auto value = resolve(m_node);
    if (!value)
        return fail(error(value.error().message()));
    if (value->type != ScalarType::Bool)
        return fail(invalid_type(decode::kBoolean));
    return value->boolean;
}

namespace {

// Serves the four integer readers. The value is first taken in the 64-bit type of the same
// signedness and compared with the narrow range there, so the cast cannot change it. For u32,
// 4294967296 passes as_u64 but exceeds 4294967295 and is refused, while -1 already gets nothing
// from as_u64.
template <class Int>
Result<Int> read_integer(const Cursor& at, std::string_view type_word)
{
    const Node& node = at.node();
    if (!node.is_scalar())
        return fail(at.invalid_type(type_word));
    auto value = resolve(node);
    if (!value)
        return fail(at.error(value.error().message()));
    if (value->type != ScalarType::Int)
        return fail(at.invalid_type(type_word));
    // The message uses the whole stored magnitude, so a number too wide even for 64 bits is still
    // shown with its full digits.
    auto out_of_range = [&] {
        return fail(at.error(decode::invalid_value(decode::describe_integer(value->integer_text()), type_word)));
    };
    if constexpr (std::is_unsigned_v<Int>) {
        auto wide = value->as_u64();
        if (!wide || *wide > std::numeric_limits<Int>::max())
            return out_of_range();
        return static_cast<Int>(*wide);
    } else {
        auto wide = value->as_i64();
        if (!wide || *wide > std::numeric_limits<Int>::max() || *wide < std::numeric_limits<Int>::min())
            return out_of_range();
        return static_cast<Int>(*wide);
    }
}

Result<double> read_real(const Cursor& at, std::string_view type_word)
{
    const Node& node = at.node();
    if (!node.is_scalar())
        return fail(at.invalid_type(type_word));
    auto value = resolve(node);
    if (!value)
        return fail(at.error(value.error().message()));
    // Integers are accepted too, so 3 reads as 3.0; one beyond 2^53 may be rounded to a nearby
    // double.
    if (value->type != ScalarType::Int && value->type != ScalarType::Float)
        return fail(at.invalid_type(type_word));
    return value->as_double();
}

} // namespace

Result<std::uint32_t> Cursor::read_u32() const { return read_integer<std::uint32_t>(*this, "u32"); }
Result<std::uint64_t> Cursor::read_u64() const { return read_integer<std::uint64_t>(*this, "u64"); }
Result<std::int32_t> Cursor::read_i32() const { return read_integer<std::int32_t>(*this, "i32"); }
Result<std::int64_t> Cursor::read_i64() const { return read_integer<std::int64_t>(*this, "i64"); }
Result<double> Cursor::read_f64() const { return read_real(*this, "f64"); }

Result<float> Cursor::read_f32() const
{
    auto value = OSTREL_TRY(read_real(*this, "f32"));
    return decode::narrow_to_float(value);
}

Result<std::size_t> Cursor::read_variant(std::span<const std::string_view> names) const
{
    std::string name;
    if (has_local_tag(m_node)) {
        name = m_node.tag().substr(1);
        // The tag already carries the name, so the value below it must say nothing: !quality,
        // !quality ~ and !quality "" pass, while !quality "~" holds a quoted text and fails.
        const bool unit_value = m_node.is_scalar() && is_null_text(m_node.text())
            && (m_node.style() == ScalarStyle::Plain || m_node.text().empty());
        if (!unit_value) {
            // Rebuilding the scalar without its tag makes describe() judge it by text and style
            // alone.
            const Node untagged = m_node.is_scalar() ? Node::scalar(m_node.text(), m_node.style()) : m_node;
            return fail(error(decode::invalid_type(describe(untagged), "unit")));
        }
    } else if (m_node.is_scalar()) {
        // In Tree mode a plain true or 42 is no text and cannot match, even if `names` lists it.
        if (mode() == ReadMode::Tree) {
            auto value = resolve(m_node);
            if (!value || value->type != ScalarType::String)
                return fail(invalid_type(decode::kString));
        }
        name = m_node.text();
    } else {
        return fail(invalid_type(kVariantTag));
    }
    for (std::size_t name_idx = 0; name_idx < names.size(); ++name_idx)
        if (names[name_idx] == name)
            return name_idx;
    return fail(error(decode::unknown_variant(name, names)));
}

// The limit is tested before completeness, so a value both too deep and cut short reports the
// limit. height() covers the whole subtree at once, so a value within the limit needs no walk.
Result<Node> Cursor::read_value() const
{
    if (m_depth + m_node.height() > kReadNestingLimit) {
        // Walk down the deepest branch to the first collection beyond the limit, to name its place.
        Node deepest = m_node;
        // Each round goes one collection down. From depth 126 a value of height 3 makes 129, the
        // loop runs for levels 127 and 128, and two steps down it stands on the 129th collection,
        // the first one too deep. At depth 128 it does not run and the value itself is named.
        for (std::size_t level = m_depth + 1; level <= kReadNestingLimit; ++level) {
            // A child on the deepest branch is exactly one lower than its parent. Where several
            // qualify, the first in order is taken, a key before its own value.
            auto deeper = [&](const Node& child) { return child.height() + 1 == deepest.height(); };
            const Node* next = nullptr;
            for (const Node& item : deepest.items())
                if (!next && deeper(item))
                    next = &item;
            for (const Entry& entry : deepest.entries()) {
                if (!next && deeper(entry.key))
                    next = &entry.key;
                if (!next && deeper(entry.value))
                    next = &entry.value;
            }
            if (!next)
                break;
            deepest = *next;
        }
        return fail(at_mark(kRecursionLimit, deepest.mark()));
    }
    if (!m_node.complete())
        return fail(cut_error());
    return m_node;
}

// Nesting is deliberately not checked, but a value cut short must still stop the read, or the
// caller would go on as if it had ended.
Result<void> Cursor::skip() const
{
    if (!m_node.complete())
        return fail(cut_error());
    return ok();
}

Result<MapReader> Cursor::read_map(std::string_view expected, std::span<const std::string_view> fields) const
{
    if (m_node.is_mapping())
        return MapReader(OSTREL_TRY(enter()), fields);
    // The reader is then built on the scalar itself at unchanged depth. It finds no entries and
    // ends at once, so require() still reports the missing fields of an empty record.
    const bool empty_value = mode() == ReadMode::Tree
        ? is_null()
        : m_node.is_scalar() && m_node.tag().empty() && m_node.style() == ScalarStyle::Plain && m_node.text().empty();
    if (empty_value)
        return MapReader(*this, fields);
    return fail(invalid_type(expected));
}

Result<SeqReader> Cursor::read_sequence(std::string_view expected) const
{
    if (m_node.is_sequence())
        return SeqReader(OSTREL_TRY(enter()));
    const bool empty_value = mode() == ReadMode::Tree
        ? is_null()
        : m_node.is_scalar() && m_node.tag().empty() && m_node.style() == ScalarStyle::Plain && m_node.text().empty();
    if (empty_value)
        return SeqReader(*this);
    return fail(invalid_type(expected));
}

// m_seen holds one flag for each declared field in the order of `fields`, so one index serves
// both.
MapReader::MapReader(Cursor map, std::span<const std::string_view> fields)
    : m_map(std::move(map)), m_fields(fields), m_seen(fields.size(), false)
{
}

// kUnknownField is the largest size_t, so seen() answers false for it through its range test.
std::size_t MapReader::index_of(std::string_view name) const
{
    for (std::size_t field_idx = 0; field_idx < m_fields.size(); ++field_idx)
        if (m_fields[field_idx] == name)
            return field_idx;
    return kUnknownField;
}

// Judges the key before anything reads the value, for which only a cursor is made. Refusals stand
// at the key's place but carry the mapping's path.
Result<Field> MapReader::take_key(const Node& key, const Node& value)
{
    bool is_text = key.is_scalar();
    if (is_text && m_map.mode() == ReadMode::Tree) {
        auto meaning = resolve(key);
        is_text = meaning && meaning->type == ScalarType::String;
    }
    if (!is_text) {
        // Without declared fields the mapping has free keys, so the message asks for a string
        // instead of a field identifier.
        const std::string_view wanted = m_fields.empty() ? decode::kString : decode::kFieldIdentifier;
        return fail(m_map.error_at(key.mark(), decode::invalid_type(describe(key), wanted)));
    }
    Field field{key.text(), index_of(key.text()), key.mark(), m_map.at_key(key.text(), value)};
    if (field.index != kUnknownField) {
        if (m_seen[field.index])
            return fail(m_map.error_at(key.mark(), decode::duplicate_field(field.key)));
        m_seen[field.index] = true;
    }
    return field;
}

Result<std::optional<Field>> MapReader::next()
{
    // Once the end or the cut has been reported, further calls give none, so the cut is reported a
    // single time.
    if (m_ended)
        return std::nullopt;
    const Node& map = m_map.node();
    const std::vector<Entry>& entries = map.entries();
    if (m_next < entries.size()) {
        // The position moves on before the key is judged, so a refused key is not met again by a
        // later call.
        const Entry& entry = entries[m_next++];
        return std::optional(OSTREL_TRY(take_key(entry.key, entry.value)));
    }
    m_ended = true;
    if (map.truncated()) {
        // A key whose value the error cut off is still judged as a key before the cut is reported.
        if (const Node* dangling = map.dangling_key())
            OSTREL_TRY_VOID(take_key(*dangling, Node()));
        return fail(m_map.cut_error());
    }
    return std::nullopt;
}

bool MapReader::seen(std::size_t field_index) const { return field_index < m_seen.size() && m_seen[field_index]; }
bool MapReader::seen(std::string_view name) const { return seen(index_of(name)); }

// `field_index` must be below the number of declared fields, as it also picks the name for the
// message. Call this after next() has given none; earlier, a field still to come would be reported
// missing.
Result<void> MapReader::require(std::size_t field_index) const
{
    if (seen(field_index))
        return ok();
    return fail(m_map.error(decode::missing_field(m_fields[field_index])));
}

// A name that was not declared has no flag, so this fails even if the mapping holds such a key.
Result<void> MapReader::require(std::string_view name) const
{
    if (seen(name))
        return ok();
    return fail(m_map.error(decode::missing_field(name)));
}

Error MapReader::unknown_field(const Field& field) const
{
    return m_map.error_at(field.key_mark, decode::unknown_field(field.key, m_fields));
}

Result<std::optional<Cursor>> SeqReader::next()
{
    const std::vector<Node>& items = m_list.node().items();
    if (m_next < items.size()) {
        const std::size_t index = m_next++;
        return std::optional(m_list.at_index(index, items[index]));
    }
    // Stepping one past the size marks the cut as reported; the call after that gives none.
    if (m_list.node().truncated() && m_next == items.size()) {
        ++m_next;
        return fail(m_list.cut_error());
    }
    return std::nullopt;
}

Result<void> decode_with(std::string_view text, ReadMode mode, EmptyText empty,
                         const std::function<Result<void>(const Cursor&)>& read)
{
    FirstDocument document = parse_first_document(text);
    if (!document.root) {
        if (document.error)
            return fail(std::move(*document.error));
        // The callback's result is returned directly, since there is no later error or second
        // document to check.
        if (empty == EmptyText::ReadEmpty && !document.found)
            return read(Cursor::root(Node(), mode));
        return fail(kNoDocument);
    }
    // The error is copied, not moved, because it is needed again after `read`.
    const Cursor root = cursor_for_decoding(*document.root, mode, document.error);
    OSTREL_TRY_VOID(read(root));
    // Reached when `read` succeeded without meeting the cut, for instance because it did not ask
    // for the later entries; the text is refused all the same.
    if (document.error)
        return fail(std::move(*document.error));
    if (document.more_documents)
        return fail(kMoreThanOneDocument);
    return ok();
}

} // namespace ostrel::yaml
