#pragma once

// The legal texts a program carries: the text of `manifest.json` and the full text (front matter
// included) of each document, keyed by document id. The built-in set is compiled from
// bundled/legal/ at build time (its files embedded as they are); tests build sets of their own to check
// what the program does with other texts, without a second build.

#include <span>
#include <string_view>

namespace ostrel::legal {

struct LegalText {
    std::string_view id;
    std::string_view text; // UTF-8, LF line ends, beginning with its front matter block
};

struct LegalTextSet {
    std::string_view manifest_json;
    std::span<const LegalText> documents;
};

// The set built into this executable: "tos", "privacy" and "subprocessors" and their manifest.
// The views point at constant data that lives as long as the program.
const LegalTextSet& builtin_legal_texts();

} // namespace ostrel::legal
