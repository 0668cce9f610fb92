#include "util/yaml/yaml_node.hpp"

#include <algorithm>

#include "util/yaml/yaml_node_data.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::yaml {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

const std::shared_ptr<const Node::Data>& empty_scalar_data()
{
    static const std::shared_ptr<const Node::Data> data = std::make_shared<const Node::Data>();
    return data;
}

const std::vector<Node>& no_items()
{
    static const std::vector<Node> items;
    return items;
}

} // namespace

Node TreeBuilder::make(Node::Data data)
{
    switch (data.kind) {
    case NodeKind::Scalar:
        data.height = 0;
        data.weight = saturating_add(1, data.text.size());
        data.complete = true;
        break;
    case NodeKind::Sequence:
    case NodeKind::Mapping: {
        std::size_t child_height = 0;
        std::uint64_t weight = 1;
        bool complete = !data.truncated;
        auto take = [&](const Node& child) {
            child_height = std::max(child_height, child.height());
            weight = saturating_add(weight, child.weight());
            complete = complete && child.complete();
        };
        for (const Node& item : data.items)
            take(item);
        for (const Entry& entry : data.entries) {
            take(entry.key);
            take(entry.value);
        }
        if (data.dangling_key)
            take(*data.dangling_key);
        data.height = child_height + 1;
        data.weight = weight;
        data.complete = complete;
        break;
    }
    }
    return Node(std::make_shared<const Node::Data>(std::move(data)));
}

Node::Node() : m_data(empty_scalar_data()) {}

Node Node::scalar(std::string text, ScalarStyle style, std::string tag, Mark mark)
{
    Data data;
    data.kind = NodeKind::Scalar;
    data.text = std::move(text);
    data.style = style;
    data.tag = std::move(tag);
    data.mark = mark;
    return TreeBuilder::make(std::move(data));
}

Node Node::sequence(std::vector<Node> items, std::string tag, Mark mark)
{
    Data data;
    data.kind = NodeKind::Sequence;
    data.items = std::move(items);
    data.tag = std::move(tag);
    data.mark = mark;
    return TreeBuilder::make(std::move(data));
}

Node Node::mapping(std::vector<Entry> entries, std::string tag, Mark mark)
{
    Data data;
    data.kind = NodeKind::Mapping;
    data.entries = std::move(entries);
    data.tag = std::move(tag);
    data.mark = mark;
    return TreeBuilder::make(std::move(data));
}

NodeKind Node::kind() const { return m_data->kind; }
const std::string& Node::text() const { return m_data->text; }
ScalarStyle Node::style() const { return m_data->style; }
const std::string& Node::tag() const { return m_data->tag; }
Mark Node::mark() const { return m_data->mark; }
const std::vector<Node>& Node::items() const { return m_data->kind == NodeKind::Sequence ? m_data->items : no_items(); }
const std::vector<Entry>& Node::entries() const { return m_data->entries; }
std::size_t Node::height() const { return m_data->height; }
std::uint64_t Node::weight() const { return m_data->weight; }
bool Node::truncated() const { return m_data->truncated; }
bool Node::complete() const { return m_data->complete; }
const Node* Node::dangling_key() const { return m_data->dangling_key ? &*m_data->dangling_key : nullptr; }

const Node* Node::find(std::string_view key) const
{
    for (const Entry& entry : m_data->entries)
        if (entry.key.is_scalar() && entry.key.text() == key)
            return &entry.value;
    return nullptr;
}

const Node* find_local_tag(const Node& node)
{
    if (node.tag().size() > 1 && node.tag()[0] == '!')
        return &node;
    for (const Node& item : node.items())
        if (const Node* found = find_local_tag(item))
            return found;
    for (const Entry& entry : node.entries()) {
        if (const Node* found = find_local_tag(entry.key))
            return found;
        if (const Node* found = find_local_tag(entry.value))
            return found;
    }
    return nullptr;
}

namespace {

bool same_scalar_meaning(const Node& a, const Node& b)
{
    if (a.tag() != b.tag())
        return false;
    auto resolved_a = resolve(a);
    auto resolved_b = resolve(b);
    // Null is null however it is spelled ("", "~", "null").
    if (resolved_a && resolved_b && resolved_a->type == ScalarType::Null && resolved_b->type == ScalarType::Null)
        return true;
    if (a.text() != b.text())
        return false;
    if (!resolved_a || !resolved_b)
        return !resolved_a && !resolved_b;
    return resolved_a->type == resolved_b->type;
}

} // namespace

bool equivalent(const Node& a, const Node& b)
{
    if (a.same_node(b))
        return true;
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case NodeKind::Scalar:
        return same_scalar_meaning(a, b);
    case NodeKind::Sequence: {
        if (a.tag() != b.tag() || a.items().size() != b.items().size())
            return false;
        for (std::size_t item_idx = 0; item_idx < a.items().size(); ++item_idx)
            if (!equivalent(a.items()[item_idx], b.items()[item_idx]))
                return false;
        return true;
    }
    case NodeKind::Mapping: {
        if (a.tag() != b.tag() || a.entries().size() != b.entries().size())
            return false;
        for (std::size_t entry_idx = 0; entry_idx < a.entries().size(); ++entry_idx) {
            const Entry& entry_a = a.entries()[entry_idx];
            const Entry& entry_b = b.entries()[entry_idx];
            if (!equivalent(entry_a.key, entry_b.key) || !equivalent(entry_a.value, entry_b.value))
                return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace ostrel::yaml
