/*
 * Keeps the first quarter of the 64-digit hexadecimal SHA-256.
 */
#include "filesystem/document_hash.hpp"

#include "util/content_hash.hpp"

namespace ostrel {

std::string compute_content_hash(std::string_view text) { return sha256_hex(text).substr(0, 16); }

} // namespace ostrel
