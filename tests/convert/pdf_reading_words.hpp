#pragma once

// The words of a PDF as poppler-utils' pdftotext reads them (scripts/setup installs it for the
// tests), beside the words of an import, to measure the import against it: which words both keep
// (as a multiset) and how many of them come in the same order (the longest common subsequence).
// A word is a run of letters, digits and combining marks: punctuation, white space and the marks
// of direction pdftotext puts around right-to-left runs separate words and are not compared.

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "util/utf8.hpp"

namespace ostrel::testing {

inline std::vector<std::string> reading_words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = utf8::decode_at(text, at);
        const std::string bytes = text.substr(at, decoded.length);
        at += decoded.length;
        const auto c = static_cast<UChar32>(decoded.code_point);
        const bool in_word = decoded.valid && (u_isalnum(c) || u_charType(c) == U_NON_SPACING_MARK ||
                                               u_charType(c) == U_COMBINING_SPACING_MARK);
        if (in_word) {
            word += bytes;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// pdftotext's reading of the file (its reading order, not its layout); empty when it fails.
inline std::string pdftotext_reading(const std::filesystem::path& pdf)
{
    const std::string command = "pdftotext '" + pdf.string() + "' - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe)
        return out;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, got);
    return out;
}

// The words of `peer` that `ours` has too, counted with their repeats, over the words of `peer`.
inline double word_recall(const std::vector<std::string>& peer, const std::vector<std::string>& ours)
{
    std::map<std::string, long> counts;
    for (const std::string& word : ours)
        ++counts[word];
    long kept = 0;
    for (const std::string& word : peer)
        if (counts[word]-- > 0)
            ++kept;
    return peer.empty() ? 1.0 : static_cast<double>(kept) / static_cast<double>(peer.size());
}

// The longest common subsequence of the two word lists over the words of `peer`.
inline double words_in_order(const std::vector<std::string>& peer, const std::vector<std::string>& ours)
{
    std::vector<std::size_t> previous(ours.size() + 1, 0);
    std::vector<std::size_t> current(ours.size() + 1, 0);
    for (const std::string& word : peer) {
        for (std::size_t j = 0; j < ours.size(); ++j)
            current[j + 1] = word == ours[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
        std::swap(previous, current);
    }
    return peer.empty() ? 1.0 : static_cast<double>(previous[ours.size()]) / static_cast<double>(peer.size());
}

} // namespace ostrel::testing
