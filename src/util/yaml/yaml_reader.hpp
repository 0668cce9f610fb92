#pragma once

// Typed reading of YAML into records, field by field, with the refusal texts of
// util/decode_messages.hpp, the key path of the value and its place in the text:
//
//   workspaces.roots[0]: missing field `path` at line 4 column 5
//   editor: invalid type: string "big", expected u32 at line 7 column 14
//   duplicate field `tags` at line 9 column 1
//   status: unknown variant `Draft`, expected `draft` or `active` at line 3 column 9
//
// The path is left out for the whole document and the place for line 1 column 1.
//
// A record is read by its field table (util/yaml/yaml_fields.hpp, described at the top of
// util/json/json_reader.hpp), which walks `read_map` and `next()` below by key:
//
//   constexpr Field<WorkspaceRoot, yaml::Cursor> kRootFields[] = {
//       member<yaml::Cursor, &WorkspaceRoot::path>("path", Presence::Required), // "missing field `path`"
//       member<yaml::Cursor, &WorkspaceRoot::indexing>("indexing"),
//   };
//
//   auto root = yaml::decode(text, [](const yaml::Cursor& at) {
//       return yaml::read_record(at, "struct WorkspaceRoot", kRootFields);
//   });
//
// `next()` refuses a declared field met a second time ("duplicate field `path`") before its
// value is read; keys that no field names may repeat (the record decides what a repeat means).
//
// Two reading modes, for the two ways the system reads a file:
// - ReadMode::Text (the text of a file, the normal way): a text field takes any scalar as it
//   is written, quoted or not ("42" and "~" are texts); booleans are the plain true, True, TRUE,
//   false, False, FALSE only; numbers must be plain; a record or list written as an empty value
//   ("key:") is empty, while "~" or "null" there is refused.
// - ReadMode::Tree (a tree parsed before, e.g. to salvage what reads of a damaged file): every
//   scalar first takes its core-schema meaning, so a plain 42 is no text; null counts as an
//   empty record or list; local tags are looked through.
//
// Nesting: reading a record, a list or a whole value deeper than 128 collections from the top of
// the document fails with "recursion limit exceeded"; skipping a value under a key no field names
// does not count.
//
// A text with a syntax error is decoded up to the error first: faults before it are reported
// as such, and reaching the cut reports the syntax error. A text with a second document fails
// after the first decoded ("deserializing from YAML containing more than one document is not
// supported").

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/decode_messages.hpp"
#include "util/result.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

inline constexpr std::size_t kReadNestingLimit = 128;

enum class ReadMode : std::uint8_t { Text, Tree };

// What `decode` does with a text that holds no document (empty, or comments only).
enum class EmptyText : std::uint8_t {
    Fail,     // "EOF while parsing a value"
    ReadEmpty // read an empty plain value, which a record reads as a record with no keys
};

class MapReader;
class SeqReader;

// A value in a document being read: the node, the key path to it, its nesting depth and the
// reading mode. Cheap to copy; the document stays alive as long as a cursor holds it.
class Cursor {
public:
    // The whole document `root`.
    static Cursor root(const Node& root, ReadMode mode = ReadMode::Text);

    const Node& node() const { return m_node; }
    Mark mark() const { return m_node.mark(); }
    // Keys joined by "." and sequence positions in brackets ("workspaces.roots[0]"); empty for
    // the whole document.
    const std::string& path() const { return m_path; }
    // The collections entered above this value.
    std::size_t depth() const { return m_depth; }
    ReadMode mode() const;

    // True when the value is null: in Text mode an untagged plain "", "~", "null", "Null" or
    // "NULL", or one of these under the !!null tag (a quoted "null" is text); in Tree mode any
    // value that resolves to null. Optional fields take a null as absent.
    bool is_null() const;

    // Scalars. Each refuses a value of the wrong kind with the invalid-type message naming what
    // it wanted ("a string", "a boolean", "u32", "u64", "i32", "i64", "f32", "f64"), and an
    // integer outside the type's range with the invalid-value message.
    Result<std::string> read_string() const;
    Result<bool> read_bool() const;
    Result<std::uint32_t> read_u32() const;
    Result<std::uint64_t> read_u64() const;
    Result<std::int32_t> read_i32() const;
    Result<std::int64_t> read_i64() const;
    Result<float> read_f32() const; // integers and floats, .inf, -.inf and .nan included
    Result<double> read_f64() const;

    // A name of an enumeration: a scalar whose text is exactly one of `names` (quoted or not),
    // or one of them written as a local tag on an empty or null value ("!quality"). Gives the
    // index into `names`. Refuses other texts with "unknown variant `x`, expected ..." and a
    // list or mapping without such a tag with the invalid-type message wanting
    // "a YAML tag starting with '!'".
    Result<std::size_t> read_variant(std::span<const std::string_view> names) const;

    // The value as it stands, for fields that keep any YAML value.
    Result<Node> read_value() const;

    // Passes over the value of a key that no field names.
    Result<void> skip() const;

    // A mapping read as a record or map. `expected` names it in the invalid-type message
    // ("struct UserConfig", or "a map" for a map of free keys); `fields` are the record's key
    // names for `MapReader::next` (none for a map of free keys); the reader keeps a view of
    // them, so they must outlive it (a constexpr array, as in the example above). An empty value
    // in Text mode, and any null in Tree mode, reads as a mapping without entries.
    Result<MapReader> read_map(std::string_view expected, std::span<const std::string_view> fields = {}) const;

    // A sequence, read item by item; the empty value (Text) or null (Tree) is an empty list.
    Result<SeqReader> read_sequence(std::string_view expected = decode::kSequence) const;

    // None for a null value (see is_null), otherwise `read(*this)`.
    template <class Read>
    auto read_optional(Read&& read) const
        -> Result<std::optional<typename std::invoke_result_t<Read&, const Cursor&>::value_type>>
    {
        if (is_null())
            return std::nullopt;
        auto value = std::invoke(read, *this);
        if (!value)
            return fail(std::move(value).error());
        return std::optional(std::move(*value));
    }

    // `message` with this value's path and place.
    Error error(std::string_view message) const;
    // `message` with this value's path and the place `mark`.
    Error error_at(Mark mark, std::string_view message) const;
    // "invalid type: <what the value is>, expected <expected>".
    Error invalid_type(std::string_view expected) const;

    // The cursor of a mapping's value under `key`, or of a sequence's item at `index`.
    Cursor at_key(std::string_view key, const Node& value) const;
    Cursor at_index(std::size_t index, const Node& value) const;

    struct Context;

private:
    Cursor(Node node, std::string path, std::size_t depth, std::shared_ptr<const Context> context)
        : m_node(std::move(node)), m_path(std::move(path)), m_depth(depth), m_context(std::move(context))
    {
    }
    friend class MapReader;
    friend class SeqReader;
    friend Cursor cursor_for_decoding(const Node&, ReadMode, std::optional<Error>);

    // The cursor entering this collection, or the recursion-limit error.
    Result<Cursor> enter() const;
    Error cut_error() const;

    Node m_node;
    std::string m_path;
    std::size_t m_depth = 0;
    std::shared_ptr<const Context> m_context;
};

inline constexpr std::size_t kUnknownField = static_cast<std::size_t>(-1);

// One entry of a mapping being read.
struct Field {
    std::string key;                   // the key's text
    std::size_t index = kUnknownField; // its position in the record's field names, if declared
    Mark key_mark;                     // where the key stands
    Cursor value;
};

// The entries of one mapping, in text order, with the record's bookkeeping of fields seen.
class MapReader {
public:
    // The next entry, or none after the last. Fails for a key that is a list or mapping (or, in
    // Tree mode, not a text), for a declared field met again ("duplicate field `x`", at the
    // key), and where a syntax error cut the mapping short.
    Result<std::optional<Field>> next();

    // Whether the declared field with this index (or name) has been met.
    bool seen(std::size_t field_index) const;
    bool seen(std::string_view name) const;

    // Fails with "missing field `x`" (at the mapping) unless the field has been met.
    Result<void> require(std::size_t field_index) const;
    Result<void> require(std::string_view name) const;

    // "unknown field `x`, expected ..." for a record that refuses keys it does not name.
    Error unknown_field(const Field& field) const;

    // The mapping itself.
    const Cursor& cursor() const { return m_map; }

private:
    MapReader(Cursor map, std::span<const std::string_view> fields);
    friend class Cursor;

    Result<Field> take_key(const Node& key, const Node& value);
    std::size_t index_of(std::string_view name) const;

    Cursor m_map;
    std::span<const std::string_view> m_fields;
    std::vector<bool> m_seen;
    std::size_t m_next = 0;
    bool m_ended = false;
};

// The items of one sequence, in order.
class SeqReader {
public:
    // The next item, or none after the last; fails where a syntax error cut the list short.
    Result<std::optional<Cursor>> next();
    // The items the text holds (before any cut).
    std::size_t size() const { return m_list.node().items().size(); }

    const Cursor& cursor() const { return m_list; }

private:
    explicit SeqReader(Cursor list) : m_list(std::move(list)) {}
    friend class Cursor;

    Cursor m_list;
    std::size_t m_next = 0;
};

// Runs `read` on the first document of `text` with the rules of the header comment: a text
// without a document fails with "EOF while parsing a value" (or is read as an empty value, by
// `empty`); a syntax error at the very start fails with the syntax error; faults found by
// `read` before a later syntax error come first; a second document fails after `read`
// succeeded. Nothing is kept of a failed read.
Result<void> decode_with(std::string_view text, ReadMode mode, EmptyText empty,
                         const std::function<Result<void>(const Cursor&)>& read);

template <class Read>
auto decode(std::string_view text, Read&& read, EmptyText empty = EmptyText::Fail)
    -> std::invoke_result_t<Read&, const Cursor&>
{
    using R = std::invoke_result_t<Read&, const Cursor&>;
    std::optional<typename R::value_type> value;
    auto status = decode_with(text, ReadMode::Text, empty, [&](const Cursor& at) -> Result<void> {
        auto result = std::invoke(read, at);
        if (!result)
            return fail(std::move(result).error());
        value.emplace(std::move(*result));
        return ok();
    });
    if (!status)
        return fail(std::move(status).error());
    return std::move(*value);
}

// Runs `read` on a tree parsed before, in Tree mode.
template <class Read>
auto decode_tree(const Node& root, Read&& read) -> std::invoke_result_t<Read&, const Cursor&>
{
    return std::invoke(read, Cursor::root(root, ReadMode::Tree));
}

} // namespace ostrel::yaml
