#pragma once

// The YAML document model: a tree of scalars, sequences and mappings that keeps what the text
// said and where: key order (and repeated keys, which only the typed readers judge), each
// scalar's text and style, tags as written (local "!name", or the full form
// "tag:yaml.org,2002:str" of "!!str"), and the line and column where each node begins.
//
// Nodes are immutable values that share their children. An alias in the text becomes the very
// node its anchor names, so a document of aliases costs memory in proportion to its text, not
// to its expansion; `weight()` tells the expanded size, which the parser bounds. Copying a
// Node copies a handle.
//
// Comments, anchors and document markers are not kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::yaml {

enum class NodeKind : std::uint8_t { Scalar, Sequence, Mapping };

enum class ScalarStyle : std::uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

// The place where a node begins: line and column counted from 0, in characters (the parser's
// convention); messages show both counted from 1.
struct Mark {
    std::size_t line = 0;
    std::size_t column = 0;
    bool operator==(const Mark&) const = default;
};

// The tags of the core schema in their full form.
inline constexpr std::string_view kTagNull = "tag:yaml.org,2002:null";
inline constexpr std::string_view kTagBool = "tag:yaml.org,2002:bool";
inline constexpr std::string_view kTagInt = "tag:yaml.org,2002:int";
inline constexpr std::string_view kTagFloat = "tag:yaml.org,2002:float";
inline constexpr std::string_view kTagStr = "tag:yaml.org,2002:str";

struct Entry;

class Node {
public:
    // An empty plain scalar: the null that "key:" with nothing after it gives.
    Node();

    static Node scalar(std::string text, ScalarStyle style = ScalarStyle::Plain, std::string tag = {},
                       Mark mark = {});
    static Node sequence(std::vector<Node> items, std::string tag = {}, Mark mark = {});
    static Node mapping(std::vector<Entry> entries, std::string tag = {}, Mark mark = {});

    NodeKind kind() const;
    bool is_scalar() const { return kind() == NodeKind::Scalar; }
    bool is_sequence() const { return kind() == NodeKind::Sequence; }
    bool is_mapping() const { return kind() == NodeKind::Mapping; }

    // A scalar's text (empty for collections) and style (Plain for collections).
    const std::string& text() const;
    ScalarStyle style() const;
    // The tag as the text gave it, or empty when the node has none.
    const std::string& tag() const;
    Mark mark() const;

    // The items of a sequence and the entries of a mapping, in text order; empty otherwise.
    const std::vector<Node>& items() const;
    const std::vector<Entry>& entries() const;

    // The value of the first entry whose key is a scalar with exactly this text, or null when
    // there is none (or this is not a mapping).
    const Node* find(std::string_view key) const;

    // Collections nested in this node, this one included: 0 for a scalar, 1 for "[a]", 2 for
    // "[[a]]".
    std::size_t height() const;

    // The size of the node with every shared child counted each time it occurs: one per node
    // plus the bytes of every scalar's text, saturating at UINT64_MAX.
    std::uint64_t weight() const;

    // True when both handles name the same stored node (an alias and its anchor).
    bool same_node(const Node& other) const { return m_data == other.m_data; }

    // For the typed readers only: a collection that a syntax error cut short. Trees that
    // `yaml::parse` gives never hold one; `yaml::decode` hands them to its reader so that the
    // faults before the cut are reported first (see yaml_reader.hpp).
    bool truncated() const;
    // False when this node or any node below it is truncated.
    bool complete() const;
    // A key of a truncated mapping whose value the syntax error cut off, or null.
    const Node* dangling_key() const;

    struct Data;

private:
    explicit Node(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    friend class TreeBuilder;

    std::shared_ptr<const Data> m_data;
};

struct Entry {
    Node key;
    Node value;
};

// The plain untagged scalar with this text, the usual way to write a key or a value.
inline Node plain(std::string text) { return Node::scalar(std::move(text)); }

// The first node, in text order, that carries a local tag ("!name"), or null. Records that
// keep free YAML values refuse such tags.
const Node* find_local_tag(const Node& node);

// True when the two trees mean the same YAML value: the same kinds, tags and texts, entries in
// the same order, and scalars that resolve to the same type under the core schema (a plain
// 5 differs from a quoted '5', a plain abc equals a quoted 'abc'; nulls are equal however they
// are spelled). Marks and styles that do not change the meaning are ignored.
bool equivalent(const Node& a, const Node& b);

} // namespace ostrel::yaml
