/*
 * Pairs each embedded document with its id and hands out one shared set, built on the first call.
 */
#include "legal/builtin_legal_texts.hpp"

#include <array>

#include "bundled/legal.hpp"

namespace ostrel::legal {

const LegalTextSet& builtin_legal_texts()
{
    // Static because `texts` keeps only a span over this array, which must therefore live as long
    // as the set.
    static const std::array<LegalText, 3> documents = {{
        {"tos", bundled::terms_of_service_md()},
        {"privacy", bundled::privacy_policy_md()},
        {"subprocessors", bundled::sub_processors_md()},
    }};
    static const LegalTextSet texts{bundled::manifest_json(), documents};
    return texts;
}

} // namespace ostrel::legal
