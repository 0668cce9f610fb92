/*
 * Walks a node tree once to learn which characters beyond U+FFFF its texts hold, and pairs them
 * with unused private-use characters in two maps, one for each direction. The constructor fills
 * both maps; lend and restore then only read them, so one object serves a whole emit. Text passes
 * through lend before the emitter sees it, and the finished output passes through restore of the
 * same object.
 */
#include "util/yaml/yaml_emit_stand_ins.hpp"

#include <algorithm>

#include "util/utf8.hpp"

namespace ostrel::yaml {

namespace {

constexpr char32_t kFirstStandIn = 0xE000;
constexpr char32_t kLastStandIn = 0xF8FF;

void collect_text(std::string_view text, std::set<char32_t>& astral, std::set<char32_t>& private_use)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        if (decoded.valid && decoded.code_point > 0xFFFF)
            astral.insert(decoded.code_point);
        if (decoded.valid && decoded.code_point >= kFirstStandIn && decoded.code_point <= kLastStandIn)
            private_use.insert(decoded.code_point);
        // A step of at least one byte keeps the loop advancing even for a decoded length of 0.
        pos += std::max<std::size_t>(decoded.length, 1);
    }
}

} // namespace

AstralStandIns::AstralStandIns(const Node& root)
{
    std::set<char32_t> astral;
    std::set<char32_t> private_use;
    collect(root, astral, private_use);
    char32_t candidate = kFirstStandIn;
    for (char32_t code_point : astral) {
        // With U+1F600 and U+E000 in the tree, U+E000 is skipped and U+1F600 gets U+E001.
        while (candidate <= kLastStandIn && private_use.count(candidate))
            ++candidate;
        // The code points left over, the highest ones, get no entry, so lend copies them
        // unchanged.
        if (candidate > kLastStandIn)
            break;
        m_stand_in[code_point] = candidate;
        std::string stand_in;
        utf8::append(stand_in, candidate);
        utf8::append(m_original[stand_in], code_point);
        ++candidate;
    }
}

std::string AstralStandIns::lend(std::string text) const
{
    if (m_stand_in.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        const std::size_t length = std::max<std::size_t>(decoded.length, 1);
        auto found = decoded.valid ? m_stand_in.find(decoded.code_point) : m_stand_in.end();
        if (found != m_stand_in.end())
            utf8::append(out, found->second);
        else
            out.append(text, pos, length);
        pos += length;
    }
    return out;
}

std::string AstralStandIns::restore(std::string output) const
{
    if (m_original.empty())
        return output;
    std::string out;
    out.reserve(output.size());
    std::size_t pos = 0;
    while (pos < output.size()) {
        const utf8::DecodedChar decoded = utf8::decode_at(output, pos);
        const std::size_t length = std::max<std::size_t>(decoded.length, 1);
        auto found = m_original.find(output.substr(pos, length));
        if (decoded.valid && found != m_original.end())
            out += found->second;
        else
            out.append(output, pos, length);
        pos += length;
    }
    return out;
}

// The address of a node's text serves as its identity, so the tree must stay unchanged during the
// walk.
void AstralStandIns::collect(const Node& node, std::set<char32_t>& astral, std::set<char32_t>& private_use)
{
    // Shared nodes (aliases) are looked at once.
    if (!m_visited.insert(&node.text()).second)
        return;
    collect_text(node.text(), astral, private_use);
    for (const Node& item : node.items())
        collect(item, astral, private_use);
    for (const Entry& entry : node.entries()) {
        collect(entry.key, astral, private_use);
        collect(entry.value, astral, private_use);
    }
}

} // namespace ostrel::yaml
