#pragma once

// Internal to the YAML writer.
//
// libyaml's emitter takes every character beyond U+FFFF for unprintable and writes it as a
// "\U0001F600" escape, which also forces double quotes on texts that would be plain or literal.
// Each such character is lent a stand-in from the Private Use Area that no text of the tree
// holds; the emitter treats the stand-in like any printable character, and the output gets the
// original back. A tree with more distinct such characters than free stand-ins keeps libyaml's
// escapes for the rest, which still read back exactly.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

class AstralStandIns {
public:
    explicit AstralStandIns(const Node& root);

    // `text` with its astral characters replaced by their stand-ins.
    std::string lend(std::string text) const;

    // The emitted text with every stand-in given back.
    std::string restore(std::string output) const;

private:
    void collect(const Node& node, std::set<char32_t>& astral, std::set<char32_t>& private_use);

    std::set<const std::string*> m_visited;
    std::map<char32_t, char32_t> m_stand_in;
    std::map<std::string, std::string> m_original;
};

} // namespace ostrel::yaml
