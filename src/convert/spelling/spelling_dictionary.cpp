#include "convert/spelling/spelling_dictionary.hpp"

#include <hunspell.h>
#include <unicode/unistr.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/shared_library.hpp"

namespace ostrel::convert {

namespace {

// The soname Debian's package installs; the development link name may be missing on a user's machine.
constexpr const char* kSoname = "libhunspell-1.7.so.0";
constexpr std::string_view kWhat = "hunspell";
constexpr const char* kDictionaryFolder = "/usr/share/hunspell";

struct HunspellLibrary {
    decltype(&::Hunspell_create) create = nullptr;
    decltype(&::Hunspell_destroy) destroy = nullptr;
    decltype(&::Hunspell_spell) spell = nullptr;
    decltype(&::Hunspell_get_dic_encoding) get_dic_encoding = nullptr;
};

Result<void> fill(HunspellLibrary& f)
{
    void* handle = OSTREL_TRY(platform::open_shared_library(kSoname, kWhat));
    std::string missing;
    using platform::look_up_symbol;
    const bool all = look_up_symbol(handle, "Hunspell_create", f.create, missing) &&
                     look_up_symbol(handle, "Hunspell_destroy", f.destroy, missing) &&
                     look_up_symbol(handle, "Hunspell_spell", f.spell, missing) &&
                     look_up_symbol(handle, "Hunspell_get_dic_encoding", f.get_dic_encoding, missing);
    if (!all)
        return fail(platform::missing_symbol_error(kWhat, missing));
    return ok();
}

// The dictionaries tried for a language, in order: its main country's first.
struct LanguageDictionaries {
    std::string_view language;
    std::array<std::string_view, 3> names;
};

// The languages a document's language is guessed among (guess_language in layer0.hpp).
constexpr LanguageDictionaries kDictionaries[] = {
    {"en", {"en_US", "en_GB", "en_AU"}},
    {"de", {"de_DE", "de_AT", "de_CH"}},
    {"fr", {"fr_FR", "fr_BE", "fr_CA"}},
    {"pl", {"pl_PL", "", ""}},
};

class HunspellDictionary final : public SpellingDictionary {
public:
    HunspellDictionary(const HunspellLibrary& library, Hunhandle* handle)
        : m_library(library), m_handle(handle)
    {
        const char* encoding = library.get_dic_encoding(handle);
        m_utf8 = encoding == nullptr || std::strcmp(encoding, "UTF-8") == 0;
        if (!m_utf8)
            m_encoding = encoding;
    }
    ~HunspellDictionary() override { m_library.destroy(m_handle); }

    bool knows(std::string_view word) const override
    {
        std::string text;
        if (m_utf8) {
            text.assign(word);
        } else {
            // A dictionary in a single-byte set is asked in that set; a word it cannot hold (ICU
            // puts a substitute in its place) is none of its words.
            const icu::UnicodeString unicode =
                icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<std::int32_t>(word.size())));
            const std::int32_t length = unicode.extract(0, unicode.length(), nullptr, 0, m_encoding.c_str());
            if (length <= 0)
                return false;
            text.resize(static_cast<std::size_t>(length));
            unicode.extract(0, unicode.length(), text.data(), length, m_encoding.c_str());
            if (text.find_first_of("?\x1A") != std::string::npos)
                return false;
        }
        // hunspell keeps caches of its own while it checks a word.
        std::lock_guard lock(m_mutex);
        return m_library.spell(m_handle, text.c_str()) != 0;
    }

private:
    const HunspellLibrary& m_library;
    Hunhandle* m_handle;
    bool m_utf8 = true;
    std::string m_encoding;
    mutable std::mutex m_mutex;
};

// The .aff and .dic files of `name` in the dictionary folder.
std::pair<std::filesystem::path, std::filesystem::path> dictionary_files(std::string_view name)
{
    const std::string base = (std::filesystem::path(kDictionaryFolder) / std::string(name)).string();
    return {base + ".aff", base + ".dic"};
}

std::unique_ptr<SpellingDictionary> open_dictionary(std::string_view language)
{
    for (const LanguageDictionaries& entry : kDictionaries) {
        if (entry.language != language)
            continue;
        for (const std::string_view name : entry.names) {
            if (name.empty())
                continue;
            const auto [aff, dic] = dictionary_files(name);
            std::error_code error;
            if (!std::filesystem::is_regular_file(aff, error) || !std::filesystem::is_regular_file(dic, error))
                continue;
            auto library = platform::open_library_once<HunspellLibrary>(fill);
            if (!library)
                return nullptr;
            Hunhandle* handle = (*library)->create(aff.c_str(), dic.c_str());
            if (handle == nullptr)
                return nullptr;
            return std::make_unique<HunspellDictionary>(**library, handle);
        }
    }
    return nullptr;
}

} // namespace

std::vector<std::filesystem::path> prepare_spelling_dictionaries()
{
    std::vector<std::filesystem::path> files;
    if (!platform::open_library_once<HunspellLibrary>(fill))
        return files;
    for (const LanguageDictionaries& entry : kDictionaries)
        for (const std::string_view name : entry.names) {
            if (name.empty())
                continue;
            auto [aff, dic] = dictionary_files(name);
            std::error_code error;
            if (std::filesystem::is_regular_file(aff, error) && std::filesystem::is_regular_file(dic, error)) {
                files.push_back(std::move(aff));
                files.push_back(std::move(dic));
            }
        }
    return files;
}

const SpellingDictionary* spelling_dictionary(std::string_view language)
{
    // Kept for the rest of the process, like the library they come from: never destroyed at exit,
    // when the library's table may be gone before them.
    static std::mutex mutex;
    static auto* opened = new std::map<std::string, std::unique_ptr<SpellingDictionary>, std::less<>>();
    std::lock_guard lock(mutex);
    auto at = opened->find(language);
    if (at == opened->end())
        at = opened->emplace(std::string(language), open_dictionary(language)).first;
    return at->second.get();
}

} // namespace ostrel::convert
