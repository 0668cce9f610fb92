#include "settings/salvage_user_config.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "settings/user_config_yaml.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/yaml/yaml_parse.hpp"

namespace ostrel {

namespace {

using yaml::Node;

struct Section {
    std::string key;
    std::string text;
};

// Lines at each LF, one CR before it removed.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (end == text.size()) {
            if (!line.empty() || start < text.size())
                lines.push_back(line);
            break;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The key of a line that opens a top-level section: it starts with neither white space, "#" nor
// "-", holds a ":", and the trimmed text before the first ":" is neither empty nor quoted.
std::optional<std::string> section_key(std::string_view line)
{
    if (line.empty() || line.front() == '#' || line.front() == '-' || white_space_length_at(line, 0) > 0)
        return std::nullopt;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto key = trim_white_space(line.substr(0, colon));
    if (key.empty() || key.front() == '"' || key.front() == '\'')
        return std::nullopt;
    return std::string(key);
}

std::vector<Section> split_sections(const std::vector<std::string_view>& lines)
{
    std::vector<Section> sections;
    for (auto line : lines) {
        if (auto key = section_key(line))
            sections.push_back({std::move(*key), {}});
        else if (sections.empty())
            continue; // lines before the first section are discarded
        sections.back().text.append(line);
        sections.back().text.push_back('\n');
    }
    return sections;
}

// A copy of the mapping `base` with `key` set to `value`, in place or appended.
Node with_entry(const Node& base, const std::string& key, const Node& value)
{
    std::vector<yaml::Entry> entries = base.entries();
    bool replaced = false;
    for (auto& entry : entries) {
        if (entry.key.is_scalar() && entry.key.text() == key) {
            entry.value = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        entries.push_back({yaml::plain(key), value});
    return Node::mapping(std::move(entries));
}

// The roots of a "workspaces:" section read as a parsed list, keeping the entries that read.
std::vector<WorkspaceRoot> rescue_roots_structured(std::string_view text)
{
    std::vector<WorkspaceRoot> roots;
    auto tree = yaml::parse(text);
    if (!tree || !tree->is_mapping())
        return roots;
    const Node* workspaces = tree->find("workspaces");
    if (!workspaces || !workspaces->is_mapping())
        return roots;
    const Node* list = workspaces->find("roots");
    if (!list || !list->is_sequence())
        return roots;
    for (const auto& item : list->items())
        if (auto root = deserialize_workspace_root_tree(item))
            roots.push_back(std::move(*root));
    return roots;
}

// The roots of a section too broken to parse: "- path: <p>" lines, each followed optionally by
// an "indexing: true" line. Only this exact form counts.
std::vector<WorkspaceRoot> rescue_roots_by_line(std::string_view text)
{
    constexpr std::string_view kPathPrefix = "- path:";
    constexpr std::string_view kIndexingPrefix = "indexing:";
    std::vector<WorkspaceRoot> roots;
    for (auto raw_line : split_lines(text)) {
        const auto line = trim_white_space(raw_line);
        if (line.starts_with(kPathPrefix)) {
            auto path = trim_white_space(line.substr(kPathPrefix.size()));
            if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') && path.back() == path.front())
                path = path.substr(1, path.size() - 2);
            if (!path.empty())
                roots.push_back({std::string(path), false});
        } else if (line.starts_with(kIndexingPrefix)) {
            if (!roots.empty())
                roots.back().indexing = trim_white_space(line.substr(kIndexingPrefix.size())) == "true";
        }
    }
    return roots;
}

} // namespace

SalvagedUserConfig salvage_user_config(std::string_view text)
{
    // Cut at character boundaries only: invalid bytes never open or end a section by accident.
    const std::string valid_text = utf8::to_valid_lossy(text);
    const auto sections = split_sections(split_lines(valid_text));
    if (sections.empty())
        return {default_user_config(), {"<document>"}};

    std::string workspaces_text;
    for (const auto& section : sections)
        if (section.key == "workspaces")
            workspaces_text = section.text;

    Node base = user_config_to_tree(default_user_config());
    std::vector<std::string> dropped;
    for (const auto& section : sections) {
        auto tree = yaml::parse(section.text);
        const Node* value = tree && tree->is_mapping() ? tree->find(section.key) : nullptr;
        if (!value) {
            dropped.push_back(section.key);
            continue;
        }
        Node candidate = with_entry(base, section.key, *value);
        if (deserialize_user_config_tree(candidate))
            base = std::move(candidate);
        else
            dropped.push_back(section.key);
    }

    auto settings = deserialize_user_config_tree(base).value_or(default_user_config());
    if (std::find(dropped.begin(), dropped.end(), "workspaces") == dropped.end())
        return {std::move(settings), std::move(dropped)};

    auto roots = rescue_roots_structured(workspaces_text);
    if (roots.empty())
        roots = rescue_roots_by_line(workspaces_text);
    if (!roots.empty()) {
        settings.workspaces.roots = std::move(roots);
        std::erase(dropped, std::string("workspaces"));
        dropped.push_back("workspaces (partial)");
    }
    return {std::move(settings), std::move(dropped)};
}

} // namespace ostrel
