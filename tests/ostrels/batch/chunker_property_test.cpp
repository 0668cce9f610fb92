// The chunker over generated documents: whatever the text and target, the sections are the
// document again, seam by seam.
// - every cut falls on a character boundary;
// - each section after the first begins with a suffix (at most 800 bytes) of the section before
//   and "\n\n";
// - the sections without those carried prefixes give back the text exactly;
// - the same input gives the same output.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/chunker.hpp"
#include "util/utf8.hpp"

namespace ostrel::batch {
namespace {

// Headings of every level, sentences with and without ends, blank lines, CR LF, multi-byte
// characters, long words, code fences, lists, quotes and front matter.
std::string generated_document(std::mt19937& random)
{
    static const std::vector<std::string> fragments = {
        "# Title\n",        "## Part\n",          "### Sub\n",           "#### Deep\n",
        "The cat sat. ",    "It rained! ",        "Why? ",               "no end here ",
        "\n",               "\n\n",               "\r\n",                "\r\n\r\n",
        "Zażółć gęślą. ",   "日本語の文。",         "\xF0\x9F\x98\x80 ",   "\xE2\x80\x83",
        "averyveryveryverylongwordwithoutanyspace", "https://example.com/a/b/c?d=e",
        "```\n# code\n\n```\n", "- item\n- item. \n", "> ## Quoted\n",   "1. one\n\n2. two\n",
        "Setext\n---\n",    "..",                 ". ",                  "!?",
    };
    std::string text;
    if (random() % 5 == 0)
        text += "---\ntitle: x\n---\n";
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    const std::size_t count = random() % 400;
    for (std::size_t fragment_idx = 0; fragment_idx < count; ++fragment_idx)
        text += fragments[pick(random)];
    return text;
}

// Whether `sections` are `text` cut into pieces, each after the first prefixed by a suffix of
// the previous section (at most 800 bytes) and "\n\n". Returns a description of the first
// fault, or empty. A prefix can be ambiguous, so every candidate length is tried.
std::string check_seams(const std::string& text, const std::vector<BatchSection>& sections, std::size_t section_idx,
                        std::size_t text_pos)
{
    if (section_idx == sections.size())
        return text_pos == text.size() ? "" : "the sections end before the text";
    const std::string& raw = sections[section_idx].raw;
    std::vector<std::size_t> own_starts;
    if (section_idx == 0) {
        own_starts.push_back(0);
    } else {
        const std::string& previous = sections[section_idx - 1].raw;
        for (std::size_t tail = 0; tail <= kCarriedTailBytes && tail + 2 <= raw.size() && tail <= previous.size();
             ++tail)
            if (raw.compare(tail, 2, "\n\n") == 0 &&
                previous.compare(previous.size() - tail, tail, raw, 0, tail) == 0)
                own_starts.push_back(tail + 2);
    }
    if (own_starts.empty())
        return "section " + std::to_string(section_idx) + " does not begin with a carried tail and a blank line";
    std::string fault;
    for (std::size_t own_start : own_starts) {
        const std::size_t own_size = raw.size() - own_start;
        if (own_size == 0 && !text.empty())
            continue;
        if (text.compare(text_pos, own_size, raw, own_start, own_size) != 0)
            continue;
        if (!utf8::is_char_boundary(text, text_pos) || !utf8::is_char_boundary(text, text_pos + own_size)) {
            fault = "section " + std::to_string(section_idx) + " is cut inside a character";
            continue;
        }
        if (!utf8::is_valid(std::string_view(raw).substr(0, own_start))) {
            fault = "the carried tail of section " + std::to_string(section_idx) + " is cut inside a character";
            continue;
        }
        fault = check_seams(text, sections, section_idx + 1, text_pos + own_size);
        if (fault.empty())
            return "";
    }
    return fault.empty() ? "section " + std::to_string(section_idx) + " is not the text that follows" : fault;
}

TEST(ChunkerProperties, GeneratedDocumentsComeBackSeamBySeam)
{
    std::mt19937 random(20260415);
    const std::uint32_t targets[] = {1, 2, 7, 30, 300, 2048};
    for (int document_idx = 0; document_idx < 300; ++document_idx) {
        const std::string text = generated_document(random);
        ASSERT_TRUE(utf8::is_valid(text));
        for (std::uint32_t target : targets) {
            const std::vector<BatchSection> sections = chunk_document_sections(text, target);
            ASSERT_FALSE(sections.empty());
            const std::string fault = check_seams(text, sections, 0, 0);
            ASSERT_EQ(fault, "") << "document " << document_idx << ", target " << target << ":\n" << text;
            for (const BatchSection& section : sections) {
                ASSERT_EQ(section.total, sections.size());
                ASSERT_EQ(section.est_tokens, estimate_tokens(section.raw.size()));
            }
            ASSERT_EQ(chunk_document_sections(text, target), sections) << "document " << document_idx;
        }
    }
}

} // namespace
} // namespace ostrel::batch
