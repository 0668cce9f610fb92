#pragma once

// Word's formulas (Office Math: `m:oMath`, and `m:oMathPara` for a displayed one) as TeX. The
// walker gathers a formula's elements into a small tree while it reads them; the tree is then
// written as TeX: fractions, scripts, n-ary operators with their limits, radicals, delimiters,
// accents, bars and braces, functions, limits, matrices and equation arrays, boxes and runs of
// text, the runs' symbols by their TeX names. A formula holding anything else is not written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

// One element of a formula: its local name, its "val" attribute and, for `m:t`, its text.
struct OmmlNode {
    std::string name;
    std::optional<std::string> val;
    std::string text;
    std::vector<OmmlNode> children;
};

// Gathers the elements of one formula, from its root's start to that root's end. A formula nested
// deeper than kMaxOmmlDepth is read to its end and marked, so that it is left out.
class OmmlCapture {
public:
    static constexpr std::size_t kMaxOmmlDepth = 128;

    explicit OmmlCapture(std::string name);

    void start(std::string_view name, std::optional<std::string> val);
    void text(std::string_view text);
    // True when the root ended: the formula is whole.
    bool end();

    bool too_deep() const { return m_too_deep; }
    bool display() const { return m_display; }
    OmmlNode take() { return std::move(m_open.front()); }

private:
    std::vector<OmmlNode> m_open; // the root first, the innermost open element last
    std::size_t m_ignored_depth = 0; // elements open past the depth bound
    bool m_too_deep = false;
    bool m_display = false;
};

// The formula as TeX (a displayed formula's equations one to a line); absent when it holds a
// construct this writer does not know.
std::optional<std::string> omml_to_tex(const OmmlNode& formula);

} // namespace ostrel::convert
