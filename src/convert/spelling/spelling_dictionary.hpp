#pragma once

// A spelling dictionary of one language (hunspell with a dictionary Debian installs under
// /usr/share/hunspell), asked whether a word is one. hunspell is opened the first time a
// dictionary is needed rather than at launch, and a language's dictionary is read once per
// process (reading the English one takes some tens of milliseconds); a language without an
// installed dictionary, or a system without hunspell, has none.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

class SpellingDictionary {
public:
    virtual ~SpellingDictionary() = default;
    // Whether the dictionary knows `word` (UTF-8), in the forms its rules allow (a capitalised
    // word at a sentence's start among them). Safe to call from several threads.
    virtual bool knows(std::string_view word) const = 0;
};

// The dictionary of the language named by its ISO 639-1 code ("en", "de", ...), or null when none
// is installed or hunspell cannot be opened.
const SpellingDictionary* spelling_dictionary(std::string_view language);

// Opens hunspell now rather than at the first dictionary, and names the installed files a
// dictionary would be read from: for a process that can open nothing later (a conversion child
// confined to the files it opened before its filter).
std::vector<std::filesystem::path> prepare_spelling_dictionaries();

} // namespace ostrel::convert
