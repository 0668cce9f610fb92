// Code blocks and code spans inside block quotes and list items: an unclosed fence ends with its
// container, and a span on a later line of a container keeps the columns it has in the text.
// The placeholder scanner takes these ranges as the code it skips.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markdown/markdown.hpp"

namespace ostrel::markdown {
namespace {

std::vector<std::string> code_slices(std::string_view text)
{
    std::vector<std::string> out;
    const Document document = parse(text);
    for (const Node& node : document.nodes())
        if (node.kind == NodeKind::CodeBlock || node.kind == NodeKind::Code)
            out.emplace_back(text.substr(node.start, node.end - node.start));
    return out;
}

TEST(MarkdownCodeInContainers, RangesAreThoseOfTheText)
{
    struct Case {
        std::string text;
        std::vector<std::string> code;
    };
    const std::vector<Case> cases = {
        {"> ```\n> {{A}}\n{{B}}", {"```\n> {{A}}"}},
        {"- ```\n  {{A}}\n{{B}}", {"```\n  {{A}}"}},
        {"> - ```\n>   {{A}}\n> {{B}}", {"```\n>   {{A}}"}},
        {"> > ```\n> > a\n> b", {"```\n> > a"}},
        {"1. ```\n   x\n\n   y\nz", {"```\n   x\n\n   y"}},
        {"> a\n  `x`{{B}}", {"`x`"}},
        {"> a\n> `x`{{B}}", {"`x`"}},
        {"- foo\n    `{{A}}` [B]", {"`{{A}}`"}},
        {"- > a\n  > `x`[B]", {"`x`"}},
        {"-\ta\n\t`x`[B]", {"`x`"}},
        {"- a\n  b `x\n  y` [B]", {"`x\n  y`"}},
        {"``x {{A}} ` y`` [B]", {"``x {{A}} ` y``"}},
    };
    for (const Case& code_case : cases)
        EXPECT_EQ(code_slices(code_case.text), code_case.code) << code_case.text;
}

} // namespace
} // namespace ostrel::markdown
