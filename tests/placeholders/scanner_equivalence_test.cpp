// The scanner's one sweep over matches and code ranges against the plain rule it stands for:
// every match of either pattern tested against every code range. Texts are built at random
// from pieces that make code blocks, spans, containers and placeholders meet.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "placeholders/parser.hpp"

namespace ostrel::placeholders {
namespace {

struct Flat {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const Flat&) const = default;
};

std::vector<Flat> pairwise(const std::string& text)
{
    static const RE2 handlebars(R"(\{\{(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\}\})");
    static const RE2 bracket(R"(\[(\p{Lu}[\p{Lu}0-9_]*)(?::([a-z]+))?\])");
    const std::vector<CodeRange> code = code_ranges(text);
    std::vector<Flat> out;
    for (const RE2* regex : {&handlebars, &bracket}) {
        re2::StringPiece input(text);
        re2::StringPiece name;
        while (true) {
            if (!RE2::FindAndConsume(&input, *regex, &name))
                break;
            const auto end = static_cast<std::uint64_t>(input.data() - text.data());
            const std::size_t width = regex == &handlebars ? 2 : 1;
            // The match ends with its closing delimiter; it starts at the opening one before the name.
            const auto start = static_cast<std::uint64_t>(name.data() - text.data()) - width;
            bool in_code = false;
            for (const CodeRange& range : code)
                in_code = in_code || (range.start < end && start < range.end);
            if (!in_code)
                out.push_back({std::string(name), start, end});
        }
    }
    std::sort(out.begin(), out.end(), [](const Flat& a, const Flat& b) { return a.start < b.start; });
    return out;
}

std::vector<Flat> scanned(const std::string& text)
{
    std::vector<Flat> out;
    for (const Placeholder& placeholder : scan_placeholders(text))
        for (const PlaceholderOccurrence& occurrence : placeholder.occurrences)
            out.push_back({placeholder.name, occurrence.start, occurrence.end});
    std::sort(out.begin(), out.end(), [](const Flat& a, const Flat& b) { return a.start < b.start; });
    return out;
}

TEST(ScannerEquivalence, OneSweepGivesThePairwiseAnswer)
{
    const std::vector<std::string> pieces = {
        "{{A}}", "[B]", "{{C:date}}", "`", "``", "`{{D}}`", "```\n", "~~~\n", "\n", "\n\n", "> ", "- ", "1. ",
        "    ", " ", "x", "Ż", "[E:money]", "{{", "}}", "[", "]", "<span>", "<!-- ", " -->", "\t",
    };
    std::mt19937 random(20260101);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 60);
    for (int text_idx = 0; text_idx < 2000; ++text_idx) {
        std::string text;
        for (int piece = length(random); piece > 0; --piece)
            text += pieces[pick(random)];
        const std::vector<Flat> expected = pairwise(text);
        ASSERT_EQ(scanned(text), expected) << text;
        ASSERT_EQ(contains_placeholders(text), !expected.empty()) << text;
    }
}

} // namespace
} // namespace ostrel::placeholders
