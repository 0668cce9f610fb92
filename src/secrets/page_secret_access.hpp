#pragma once

// What the page may do with secrets: touch only the model hub token and the sign-in session, and
// see a stored secret only masked.

#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::string_view kSecretNotAccessible = "This secret is not accessible from the app window.";

// True for exactly "hf_token" and "supabase_session", byte for byte.
bool is_page_secret_key(std::string_view key);

// Secrets shorter than this many characters are masked whole.
inline constexpr std::size_t kMaskRevealMinimum = 16;

// The masked form of `secret` (UTF-8), counted in characters (Unicode scalar values): below 16
// characters one "*" per character, so nothing of a short secret can be read; from 16 on, the
// first 4 characters, "..." and the last 4.
std::string mask_secret(std::string_view secret);

} // namespace ostrel
