#pragma once

// The font families installed on this computer, as fontconfig knows them. fontconfig stands in for
// the system font collection: each installed font face reports one or more family names, each
// tagged with a language, and the name shown for a face is the one in the user's language, else
// the English one, else the first it carries.
//
// Every call asks fontconfig afresh (its own caches make that cheap once built); nothing is kept
// here, so calls may run on any thread at the same time.

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::platform {

// The shown family name of every installed font face, in fontconfig's order, repeats included.
// Fails with "Failed to list system fonts: ..." when fontconfig cannot be set up or cannot list.
Result<std::vector<std::string>> enumerate_font_families();

// The names a font picker offers, from `names` as enumerated: a name is dropped when its
// lower-case form contains "icon", "symbol", "emoji", "webdings" or "wingdings", or when it
// begins with "." or "_"; exactly equal names are kept once (names that differ in letter case
// all stay); the rest is sorted by the bytes of their lower-case forms, a prefix first. Names
// whose lower-case forms are equal keep no particular order among themselves.
std::vector<std::string> picker_font_families(std::vector<std::string> names);

// `enumerate_font_families` cleaned by `picker_font_families`.
Result<std::vector<std::string>> list_system_font_families();

// True when an installed font carries exactly `family` (byte for byte, no trimming, no case
// folding) among its family names, in any language. False when none does, for the empty name,
// and when fontconfig cannot answer; never an error.
bool font_family_installed(std::string_view family);

} // namespace ostrel::platform
