/*
 * Decides by exact match which keys the page may use, and masks secrets by character, not byte.
 */
#include "secrets/page_secret_access.hpp"

#include <algorithm>
#include <vector>

#include "util/utf8.hpp"

namespace ostrel {

bool is_page_secret_key(std::string_view key) { return key == "hf_token" || key == "supabase_session"; }

std::string mask_secret(std::string_view secret)
{
    // Byte offsets of every character start, then the end.
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < secret.size();) {
        starts.push_back(pos);
        // Advancing at least one byte keeps the loop finite.
        pos += std::max<std::size_t>(1, utf8::decode_at(secret, pos).length);
    }
    std::size_t count = starts.size();
    if (count < kMaskRevealMinimum)
        return std::string(count, '*');
    // starts[4] is where the fifth character begins; 16 or more characters keep both ends apart.
    std::string masked(secret.substr(0, starts[4]));
    masked += "...";
    masked += secret.substr(starts[count - 4]);
    return masked;
}

} // namespace ostrel
