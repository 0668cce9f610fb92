#pragma once

// Internal to the YAML layer: the stored form of a node, shared by the model and the parser.

#include <optional>

#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

struct Node::Data {
    NodeKind kind = NodeKind::Scalar;
    ScalarStyle style = ScalarStyle::Plain;
    bool truncated = false;
    bool complete = true;
    std::string text;
    std::string tag;
    Mark mark;
    std::vector<Node> items;
    std::vector<Entry> entries;
    std::optional<Node> dangling_key;
    std::size_t height = 0;
    std::uint64_t weight = 1;
};

// Builds nodes from filled-in data; sets `height`, `weight` and `complete` from the children.
class TreeBuilder {
public:
    static Node make(Node::Data data);
};

} // namespace ostrel::yaml
